// Types of the norrith module: IPv4 location databases in the QQWry .dat
// format, read by the Norrith library.
/// <reference types="node" />
import { EventEmitter } from 'node:events';

/** A dotted address ('192.0.2.1') or its 32-bit number, first octet most significant (0xC0000201). */
export type Address = string | number;

/** Texts are strings, or Buffers of GBK bytes, as the file holds them, for `encoding: 'gbk'`. */
export type Text = string | Buffer;

/** One record, a new plain object at each call. */
export interface DatabaseRecord<T extends Text = string> {
  /** The record's number, from 1, as `get()` and the norrith tool count. */
  readonly index: number;
  /** The first address of the record's range, dotted. */
  readonly first: string;
  /** The last address of the range (inclusive), dotted. */
  readonly last: string;
  readonly region: T;
  readonly org: T;
}

export interface OpenOptions<E extends 'utf8' | 'utf-8' | 'gbk' = 'utf8' | 'utf-8' | 'gbk'> {
  /** 'utf8' (the default): texts are strings; 'gbk': Buffers of the file's bytes. */
  encoding?: E;
  /** Reopen the file when a new one is renamed onto it or it is written over (default false). */
  watch?: boolean;
}

export interface SearchOptions {
  /** The texts tested: ['region', 'org'] (the default: a record matches by either), ['region'] or ['org']. */
  fields?: ReadonlyArray<'region' | 'org'> | 'region' | 'org';
  /** The whole text equals the search text; by default it contains it. */
  exact?: boolean;
  /** ASCII letters match in either case. */
  ignoreCase?: boolean;
  /** The record number the search starts at (default 1). */
  start?: number;
}

/** An Error with the `code` of Node's conventions. */
export interface NorrithError extends Error {
  code:
    | 'ERR_NORRITH_INVALID_DATABASE'
    | 'ERR_NORRITH_CLOSED'
    | 'ERR_INVALID_ARG_TYPE'
    | 'ERR_INVALID_ARG_VALUE'
    | 'ERR_OUT_OF_RANGE'
    | string;
  /** For a file that cannot be read: the negative errno, as Node's fs gives it. */
  errno?: number;
  syscall?: string;
  path?: string;
  /** For a bad address of a batch: its position. */
  index?: number;
}

export declare class Database<T extends Text = string> extends EventEmitter implements Iterable<DatabaseRecord<T>> {
  private constructor();
  /** The path the database was opened from; '(memory)' for fromBuffer(). */
  readonly path: string;
  readonly encoding: 'utf8' | 'gbk';
  readonly closed: boolean;
  /** The number of records. */
  readonly length: number;
  /** The record whose range holds the address, or null where none does. */
  lookup(address: Address): DatabaseRecord<T> | null;
  /** lookup() of each address, in order, in one call. */
  lookupMany(addresses: ArrayLike<Address> | Uint32Array): Array<DatabaseRecord<T> | null>;
  /** Record number `number`, from 1 to length. */
  get(number: number): DatabaseRecord<T>;
  /** Every record, in order. */
  [Symbol.iterator](): IterableIterator<DatabaseRecord<T>>;
  /** The records whose texts match `text`, in record order. */
  search(text: string | (T extends Buffer ? Buffer : never), options?: SearchOptions): IterableIterator<DatabaseRecord<T>>;
  /** Frees the database; every later call throws ERR_NORRITH_CLOSED. */
  close(): void;

  on(event: 'reload', listener: () => void): this;
  on(event: 'error', listener: (error: NorrithError) => void): this;
  on(event: string | symbol, listener: (...args: any[]) => void): this;
  once(event: 'reload', listener: () => void): this;
  once(event: 'error', listener: (error: NorrithError) => void): this;
  once(event: string | symbol, listener: (...args: any[]) => void): this;
}

export type PathLike = string | Buffer | URL;

export declare function open(path: PathLike, options: OpenOptions<'gbk'> & { encoding: 'gbk' }): Promise<Database<Buffer>>;
export declare function open(path: PathLike, options?: OpenOptions<'utf8' | 'utf-8'>): Promise<Database<string>>;
export declare function openSync(path: PathLike, options: OpenOptions<'gbk'> & { encoding: 'gbk' }): Database<Buffer>;
export declare function openSync(path: PathLike, options?: OpenOptions<'utf8' | 'utf-8'>): Database<string>;
export declare function fromBuffer(
  buffer: ArrayBufferView | ArrayBuffer,
  options: { encoding: 'gbk' },
): Database<Buffer>;
export declare function fromBuffer(buffer: ArrayBufferView | ArrayBuffer, options?: { encoding?: 'utf8' | 'utf-8' }): Database<string>;

/** The module's version, the project's. */
export declare const version: string;
/** The version of the Norrith library inside. */
export declare const libraryVersion: string;
