// Loads each DLS file of a list with spessasynth_core's sound-bank loader,
// in one process, for the damage trials to ask about many files at the cost
// of one start. Usage: dls_spessasynth_batch.mjs LIST OUT. LIST holds one
// path a line; OUT gets one line per path as each is read: "loads", or
// "refused: WHY", so that a caller that stops a run on a file the loader
// never ends knows which.
import { appendFileSync, readFileSync, writeFileSync } from "node:fs";
import { SoundBankLoader, SpessaLog } from "spessasynth_core";

for (const name of Object.keys(SpessaLog.logFunctions)) SpessaLog.logFunctions[name] = () => {};

const [list, out] = process.argv.slice(2);
writeFileSync(out, "");
for (const path of readFileSync(list, "utf8").split("\n").filter((line) => line !== "")) {
  let verdict = "loads";
  try {
    const bytes = readFileSync(path);
    SoundBankLoader.fromArrayBuffer(
      bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  } catch (error) {
    verdict = `refused: ${(error instanceof Error ? error.message : String(error)).replace(/\n/g, " ")}`;
  }
  appendFileSync(out, verdict + "\n");
}
