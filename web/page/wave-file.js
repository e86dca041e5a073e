// wavefile's WaveFile class, whichever build of the package is loaded: its ES
// module, which the page's bundle takes and which exports the class by name,
// or its CommonJS build, which node takes for the tests that read WAV files as
// the page does, and whose exports node offers as the default export alone.
import * as wavefile from 'wavefile';

const commonJs = 'default';
export const { WaveFile } = 'WaveFile' in wavefile ? wavefile : wavefile[commonJs];
