// The ownership database's statements. Values are bound by name ($1, $2, ...).

export const DATABASE_PATH = 'databases/tamorlink-ownerships.db';
export const DATABASE_FOLDER = 'databases';
export const SCHEMA_VERSION = 1;

export const CREATE_SCHEMA =
  'CREATE TABLE IF NOT EXISTS document_ownership (' +
  'checksum TEXT NOT NULL, scope TEXT NOT NULL, usage_count INTEGER NOT NULL, PRIMARY KEY (checksum, scope));\n' +
  `PRAGMA user_version = ${SCHEMA_VERSION};`;

// Created on every opening, whatever the version: they hold no data of their own.
export const CREATE_VIEWS_AND_TRIGGERS = [
  'CREATE VIEW IF NOT EXISTS document_ownership_removal AS SELECT checksum, scope FROM document_ownership',
  'CREATE TRIGGER IF NOT EXISTS document_ownership_decrement INSTEAD OF DELETE ON document_ownership_removal BEGIN ' +
    'UPDATE document_ownership SET usage_count = usage_count - 1 ' +
    'WHERE checksum = OLD.checksum AND scope = OLD.scope; ' +
    'DELETE FROM document_ownership WHERE checksum = OLD.checksum AND scope = OLD.scope AND usage_count <= 0; ' +
    'END',
  "CREATE VIEW IF NOT EXISTS document_ownership_replacement AS SELECT '' AS rows",
  'CREATE TRIGGER IF NOT EXISTS document_ownership_replace INSTEAD OF INSERT ON document_ownership_replacement BEGIN ' +
    'DELETE FROM document_ownership; ' +
    'INSERT INTO document_ownership (checksum, scope, usage_count) ' +
    "SELECT json_extract(value, '$.checksum'), json_extract(value, '$.scope'), json_extract(value, '$.usageCount') " +
    'FROM json_each(NEW.rows); ' +
    'END',
];

export const READ_VERSION = 'PRAGMA user_version';
export const WRITE_AHEAD_LOG = 'PRAGMA journal_mode = WAL';
/**
 * With the log, a commit waits for no flush to disk: a crash of the program loses nothing, a power
 * loss at most the last bookings, which the next synchronisation makes again (a document is
 * booked only after its file has its name, and unbooked before it goes).
 */
export const NORMAL_SYNC = 'PRAGMA synchronous = NORMAL';

const SELECT_ROWS = 'SELECT checksum, scope, usage_count AS usageCount FROM document_ownership';
export const SELECT_ALL = `${SELECT_ROWS} ORDER BY checksum, scope`;
export const SELECT_CHECKSUM = `${SELECT_ROWS} WHERE checksum = $1 ORDER BY scope`;

export const REPLACE_ROWS = 'INSERT INTO document_ownership_replacement (rows) VALUES ($1)';

export const SELECT_ORPHANS = [
  'SELECT target.checksum FROM document_ownership AS target',
  'WHERE target.scope = $1 AND NOT EXISTS (',
  'SELECT 1 FROM document_ownership AS other WHERE other.checksum = target.checksum AND other.scope <> target.scope',
  ') ORDER BY target.checksum',
].join('\n');

export const DELETE_SCOPE = 'DELETE FROM document_ownership WHERE scope = $1';
export const DELETE_EVERY_ROW = 'DELETE FROM document_ownership';

export const ADD_ONE =
  'INSERT INTO document_ownership (checksum, scope, usage_count) VALUES ($1, $2, 1) ' +
  'ON CONFLICT(checksum, scope) DO UPDATE SET usage_count = usage_count + 1';
export const SET_COUNT =
  'INSERT INTO document_ownership (checksum, scope, usage_count) VALUES ($1, $2, $3) ' +
  'ON CONFLICT(checksum, scope) DO UPDATE SET usage_count = excluded.usage_count';

// Several bookings in one call, from a JSON list of {checksum, scope, count}: a null count is one use
// more, a number exactly that many; then the rows of every checksum named.
const BOOKED = "SELECT json_extract(value, '$.checksum'), json_extract(value, '$.scope'), ";
export const ADD_ONE_EACH =
  `INSERT INTO document_ownership (checksum, scope, usage_count) ${BOOKED}1 FROM json_each($1) ` +
  "WHERE json_extract(value, '$.count') IS NULL " +
  'ON CONFLICT(checksum, scope) DO UPDATE SET usage_count = usage_count + 1';
export const SET_COUNT_EACH =
  `INSERT INTO document_ownership (checksum, scope, usage_count) ${BOOKED}json_extract(value, '$.count') FROM json_each($1) ` +
  "WHERE json_extract(value, '$.count') IS NOT NULL " +
  'ON CONFLICT(checksum, scope) DO UPDATE SET usage_count = excluded.usage_count';
export const SELECT_CHECKSUMS_NAMED =
  `${SELECT_ROWS} WHERE checksum IN (SELECT json_extract(value, '$.checksum') FROM json_each($1)) ORDER BY checksum, scope`;

export const RELEASE_ONE = 'DELETE FROM document_ownership_removal WHERE checksum = $1 AND scope = $2';
export const RELEASE_ALL = 'DELETE FROM document_ownership WHERE checksum = $1 AND scope = $2';

// Several releases in one call, from a JSON list of {checksum, scope, all}: without `all` one use
// less through the decrementing view, with it the scope's row.
const RELEASED = "(checksum, scope) IN (SELECT json_extract(value, '$.checksum'), json_extract(value, '$.scope') FROM json_each($1) WHERE ";
export const RELEASE_ONE_EACH = `DELETE FROM document_ownership_removal WHERE ${RELEASED}NOT json_extract(value, '$.all'))`;
export const RELEASE_ALL_EACH = `DELETE FROM document_ownership WHERE ${RELEASED}json_extract(value, '$.all'))`;

/** The database file last: its companions go first, so no journal outlives it. */
export const DATABASE_FILE_SUFFIXES = ['-wal', '-shm', '-journal', ''];

