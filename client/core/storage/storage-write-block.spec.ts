// What a wipe's block refuses from its start until the reload, and what it lets through.
import { TestBed } from '@angular/core/testing';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { FileStorageService } from '../../documents/files/file-storage.service';
import { FileTransferService } from '../../documents/files/file-transfer.service';
import { DocumentOwnershipRepository } from '../../documents/ownership/document-ownership.repository';
import { FakeHost } from '../../testing/fake-host';
import { RecordingLogger, provideRecordingLogger } from '../../testing/recording-logger';
import { GlobalKeyValueStorageService } from './global-key-value-storage.service';
import { provideKeyValueStorage } from './key-value-storage.providers';
import { StorageWriteBlock, StorageWritesBlockedError } from './storage-write-block';

const URL = 'https://sync.tamor-sync.test/capsules/syncmanager/backend/clientsync/downloadFile?uuid=u1';

let host: FakeHost;
beforeEach(async () => {
  host = FakeHost.install();
  host.files.createRoot();
  host.http.reply({ body: 'the document' });
  TestBed.configureTestingModule({ providers: [provideKeyValueStorage(), provideRecordingLogger(new RecordingLogger())] });
  const storage = TestBed.inject(GlobalKeyValueStorageService);
  await storage.clear();
  await storage.set('currentUser', 'ann');
});
afterEach(() => {
  host.uninstall();
  TestBed.resetTestingModule();
});

const storage = () => TestBed.inject(GlobalKeyValueStorageService);

describe('the storage block of a wipe', () => {
  it.each([
    { name: 'a key of the key-value store', write: () => storage().set('1_7_currentRide', 'r1') },
    { name: 'a downloaded document', write: () => TestBed.inject(FileTransferService).downloadFile(URL, 'data/c-1') },
    { name: 'a folder', write: () => TestBed.inject(FileStorageService).initDirectory('data') },
    { name: 'the ownership database, opened anew', write: () => TestBed.inject(DocumentOwnershipRepository).readAll() },
  ])('refuses $name and writes nothing', async ({ write }) => {
    TestBed.inject(StorageWriteBlock).block();
    const files = host.files.list();

    await expect(write()).rejects.toBeInstanceOf(StorageWritesBlockedError);

    expect(host.files.list()).toEqual(files);
    expect(host.http.requests).toEqual([]);
    expect(await storage().keys()).toEqual(['currentUser']);
  });

  it('lets the wipe delete', async () => {
    TestBed.inject(StorageWriteBlock).block();

    await storage().remove('currentUser');

    expect(await storage().keys()).toEqual([]);
  });
});
