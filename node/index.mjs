// ESM: import { open } from 'norrith', or import norrith from 'norrith'.
import norrith from './lib/index.js';

export const { open, openSync, fromBuffer, Database, version, libraryVersion } = norrith;
export default norrith;
