// Loads a DLS file with spessasynth_core's sound-bank loader. Prints what it
// read, one line per preset, zone and sample, and exits 0; or prints why it
// refused the file, after the warnings the loader gave, and exits 1.
import { readFileSync } from "node:fs";
import { SoundBankLoader, SpessaLog } from "spessasynth_core";

// What the loader warns of on the way: the listing of a file it loads is
// what it read, whatever it passed over to read it.
const warnings = [];
SpessaLog.logFunctions.warn = (...parts) => warnings.push(`warning: ${parts.join(" ")}`);

function describe(bank) {
  const lines = [];
  for (const preset of bank.presets) {
    lines.push(`preset "${preset.name}" bank=${preset.bankMSB}:${preset.bankLSB} ` +
      `program=${preset.program} drum=${preset.isGMGSDrum ? 1 : 0}`);
    for (const presetZone of preset.zones) {
      for (const zone of presetZone.instrument.zones) {
        lines.push(`  zone keys=${zone.keyRange.min}-${zone.keyRange.max} ` +
          `velocities=${zone.velRange.min}-${zone.velRange.max} sample="${zone.sample.name}"`);
      }
    }
  }
  for (const sample of bank.samples) {
    lines.push(`sample "${sample.name}" rate=${sample.sampleRate}`);
  }
  return lines.join("\n");
}

const path = process.argv[2];
if (path === undefined) {
  console.log("usage: dls_spessasynth_judge.mjs FILE.dls");
  process.exit(2);
}
try {
  const bytes = readFileSync(path);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  console.log(describe(SoundBankLoader.fromArrayBuffer(buffer)));
} catch (error) {
  for (const warning of warnings) console.log(warning);
  console.log(`refused: ${error instanceof Error ? error.message : String(error)}`);
  process.exit(1);
}
