export enum LogLevel {
  Info = 'INFO',
  Debug = 'DEBUG',
  Warning = 'WARNING',
  Error = 'ERROR',
}
