import { LogFields } from './log-fields';
import { LogLevel } from './log-level';

export interface LogErrorPart {
  readonly name: string;
  readonly message: string;
  readonly stack?: string;
}

/** One record as it is buffered and sent; every text in it is already redacted. */
export interface LogRecord {
  readonly timestamp: number;
  readonly msg: string;
  readonly fields: LogFields;
  readonly error?: LogErrorPart;
  readonly logLevel: LogLevel;
}

export function isImportant(level: LogLevel): boolean {
  return level === LogLevel.Warning || level === LogLevel.Error;
}
