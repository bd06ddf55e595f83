// node essentia-beats.js MODULE_DIR RAW_F32...: prints "<file>\t<beat times>" for each file of
// 44.1 kHz mono float32 samples, with essentia.js's multi-feature rhythm extractor.
const fs = require('fs');
const path = require('path');

const moduleDir = process.argv[2];
const { Essentia, EssentiaWASM } = require(path.resolve(moduleDir, 'node_modules', 'essentia.js'));
const essentia = new Essentia(EssentiaWASM);

for (const file of process.argv.slice(3)) {
  const bytes = fs.readFileSync(file);
  const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  const signal = essentia.arrayToVector(samples);
  const result = essentia.RhythmExtractor2013(signal, 208, 'multifeature', 40);
  const ticks = essentia.vectorToArray(result.ticks);
  signal.delete();
  console.log(file + '\t' + Array.from(ticks, (t) => t.toFixed(4)).join(' '));
}
