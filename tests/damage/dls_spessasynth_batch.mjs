// Loads each DLS file of a list with spessasynth_core's sound-bank loader,
// in one process, for the damage trials to ask about many files at the cost
// of one start. Usage: dls_spessasynth_batch.mjs LIST OUT. LIST holds one
// path a line; OUT gets one line per path: "loads", or "refused: WHY".
import { readFileSync, writeFileSync } from "node:fs";
import { SoundBankLoader, SpessaLog } from "spessasynth_core";

for (const name of Object.keys(SpessaLog.logFunctions)) SpessaLog.logFunctions[name] = () => {};

const [list, out] = process.argv.slice(2);
const verdicts = readFileSync(list, "utf8").split("\n").filter((path) => path !== "").map((path) => {
  try {
    const bytes = readFileSync(path);
    SoundBankLoader.fromArrayBuffer(
      bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    return "loads";
  } catch (error) {
    return `refused: ${(error instanceof Error ? error.message : String(error)).replace(/\n/g, " ")}`;
  }
});
writeFileSync(out, verdicts.join("\n") + "\n");
