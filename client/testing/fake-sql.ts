// The host's database set for client tests, on real SQLite (sql.js). Databases live as files of
// the fake application data folder: each change is written back, so a test reads what is on "disk".
// Values bind by name as in the host: "$n" takes the n-th value wherever it stands.
import initSqlJs, { type Database, type SqlJsStatic } from 'sql.js';

import type { FakeFileSystem } from './fake-host';

let engine: Promise<SqlJsStatic> | undefined;
/** The SQLite engine, loaded once per test run. */
export function sqlEngine(): Promise<SqlJsStatic> {
  return (engine ??= initSqlJs());
}

type Args = Record<string, unknown>;

interface Open {
  readonly db: Database;
  readonly relative: string;
}

function databaseError(error: unknown): string {
  return `error returned from database: ${error instanceof Error ? error.message : String(error)}`;
}

// Counts the rows triggers change too; a file that is no database changes nothing.
function totalChanges(db: Database): number {
  try {
    return Number(db.exec('SELECT total_changes()')[0].values[0][0]);
  } catch {
    return -1;
  }
}

export class FakeSql {
  private readonly open = new Map<string, Open>();

  constructor(private readonly files: FakeFileSystem) {}

  /** Keys of the databases the page has loaded and not closed. */
  loaded(): string[] {
    return [...this.open.keys()];
  }

  readonly handlers: Record<string, (args: Args) => unknown> = {
    'plugin:sql|load': async (args) => {
      const key = args['db'] as string;
      if (!key.startsWith('sqlite:')) throw `unsupported database ${key}: only sqlite:<path> databases can be loaded`;
      if (this.open.has(key)) return key;
      const path = key.slice('sqlite:'.length);
      const databases = `${this.files.root}/databases`;
      if (!path.startsWith(`${databases}/`)) throw `forbidden path: ${path}`;
      const folder = path.slice(0, path.lastIndexOf('/'));
      if (this.files.node(folder)?.kind !== 'dir') {
        throw `unable to open database file ${path}: the folder ${folder} does not exist`;
      }
      const SQL = await sqlEngine();
      const relative = path.slice(this.files.root.length + 1);
      this.open.set(key, { db: new SQL.Database(this.files.readBytes(relative)), relative });
      return key;
    },
    'plugin:sql|select': (args) => this.run(args, true),
    'plugin:sql|execute': (args) => this.run(args, false),
    'plugin:sql|close': (args) => {
      const key = args['db'] as string;
      const open = this.open.get(key);
      if (!open) throw `database ${key} not loaded`;
      open.db.close();
      this.open.delete(key);
      return true;
    },
  };

  private run(args: Args, select: boolean): unknown {
    const key = args['db'] as string;
    const open = this.open.get(key);
    if (!open) throw `database ${key} not loaded`;
    const values = (args['values'] as unknown[] | undefined) ?? [];
    const named = Object.fromEntries(values.map((value, i) => [`$${i + 1}`, value as number | string | null]));
    const rows: Record<string, unknown>[] = [];
    let affected = 0;
    const changesBefore = totalChanges(open.db);
    try {
      for (const statement of open.db.iterateStatements(args['query'] as string)) {
        statement.bind(named);
        while (statement.step()) rows.push(statement.getAsObject());
        affected += open.db.getRowsModified();
      }
    } catch (error) {
      throw databaseError(error);
    }
    // What changed reaches the file, as SQLite writes it; a mere read leaves the file alone.
    if (!select || totalChanges(open.db) !== changesBefore) this.files.writeFile(open.relative, open.db.export());
    return select ? rows : [affected, 0];
  }
}
