import * as z from 'zod/mini';

/** One collected page of a document. */
export interface DossierItem {
  readonly uid: string;
  readonly fileStorageEntryUuid: string;
  /** Counted from 0. */
  readonly pageIndex: number;
  readonly addedAt: Date;
}

/** A work folder as stored. */
export interface DossierData {
  readonly uid: string;
  readonly name: string;
  readonly createdAt: Date;
  readonly dossierItems: readonly DossierItem[];
}

const itemSchema = z.object({
  uid: z.string(),
  fileStorageEntryUuid: z.string(),
  pageIndex: z.int().check(z.gte(0)),
  addedAt: z.date(),
});

export const storedDossiersSchema = z.array(
  z.object({ uid: z.string(), name: z.string(), createdAt: z.date(), dossierItems: z.array(itemSchema) }),
);

/** A work folder: at most one item per file and page. */
export class Dossier {
  readonly uid: string;
  readonly name: string;
  readonly createdAt: Date;
  private items: readonly DossierItem[];

  constructor(data: DossierData) {
    this.uid = data.uid;
    this.name = data.name;
    this.createdAt = data.createdAt;
    this.items = [...data.dossierItems];
  }

  get dossierItems(): readonly DossierItem[] {
    return this.items;
  }

  /** False when the folder already holds that page. */
  addDossierItem(item: DossierItem): boolean {
    if (this.hasDossierItem(item.fileStorageEntryUuid, item.pageIndex)) return false;
    this.items = [...this.items, item];
    return true;
  }

  /** False when there is no such item. */
  removeDossierItem(uid: string): boolean {
    const kept = this.items.filter((item) => item.uid !== uid);
    if (kept.length === this.items.length) return false;
    this.items = kept;
    return true;
  }

  hasDossierItem(fileUuid: string, pageIndex: number): boolean {
    return this.findDossierItem(fileUuid, pageIndex) !== undefined;
  }

  findDossierItem(fileUuid: string, pageIndex: number): DossierItem | undefined {
    return this.items.find((item) => item.fileStorageEntryUuid === fileUuid && item.pageIndex === pageIndex);
  }

  getDossierData(): DossierData {
    return { uid: this.uid, name: this.name, createdAt: this.createdAt, dossierItems: [...this.items] };
  }
}
