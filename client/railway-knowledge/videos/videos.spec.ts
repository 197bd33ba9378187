import { TestBed } from '@angular/core/testing';
import { ModalController } from '../../core/ionic/ionic';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { UrlOpenerService } from '../../core/platform/url-opener.service';
import { type RailwayWorld, okReply, provideRailwayWorld, settle, user } from '../testing/railway-test-bed';
import { ExternalVideoService } from './external-video.service';

const META = 'externalvideo/getVideoMetaData';

let world: RailwayWorld;
let opened: string[];
let pick: unknown;
let modalProps: unknown[];

beforeEach(async () => {
  world = provideRailwayWorld();
  opened = [];
  modalProps = [];
  pick = undefined;
  TestBed.configureTestingModule({
    providers: [
      { provide: UrlOpenerService, useValue: { openUrl: async (url: string) => void opened.push(url) } },
      {
        provide: ModalController,
        useValue: {
          create: vi.fn(async (options: { id: string; componentProps: unknown }) => {
            modalProps.push([options.id, options.componentProps]);
            return { present: async () => {}, onWillDismiss: async () => ({ data: pick }) };
          }),
        },
      },
    ],
  });
});
afterEach(() => world.host.uninstall());

async function service() {
  const videos = TestBed.inject(ExternalVideoService);
  await settle();
  return videos;
}

const errors = () => world.logger.texts('error');

describe('ExternalVideoService', () => {
  it('opens one video at once, without asking the backend, its id and the session id encoded', async () => {
    const videos = await service();
    await videos.openVideo(['a&b=c']);

    expect(opened).toEqual(['https://sync.tamor-sync.test/capsules/syncmanager/external-video-redirect?videoId=a%26b%3Dc&secret=rk-session-1']);
    expect(world.backend.of(META)).toEqual([]);
    expect(JSON.stringify(world.logger.entries)).not.toContain('rk-session');
    expect(world.logger.entries.filter((e) => e.level === 'debug')).toEqual([
      { level: 'debug', context: 'ExternalVideoService', text: 'Opening external video', data: { videoId: 'a&b=c' } },
    ]);
  });

  it('asks for the descriptions of two, then opens the one picked', async () => {
    const meta = [{ id: 11, name: 'Nord' }, { id: 12, name: 'Süd' }];
    world.backend.answer(META, okReply(meta));
    pick = 12;
    const videos = await service();
    await videos.openVideo([11, 12]);

    expect(world.backend.of(META).map((r) => r.body)).toEqual(['videoIds=%5B11,12%5D']);
    expect(modalProps).toEqual([['external-video-modal', { externalVideoMetaData: meta }]]);
    expect(opened).toEqual(['https://sync.tamor-sync.test/capsules/syncmanager/external-video-redirect?videoId=12&secret=rk-session-1']);
  });

  it.each([
    { name: 'a picker closed without a choice', ids: [1, 2], log: ['debug', 'ExternalVideoService: Modal was closed without selecting a video.'] },
    { name: 'no id', ids: [], log: ['error', 'ExternalVideoService: No video IDs provided. Cannot open external video.'] },
  ])('$name opens nothing', async ({ ids, log }) => {
    world.backend.answer(META, okReply([{ id: 1 }, { id: 2 }]));
    const videos = await service();
    await videos.openVideo(ids);

    expect(opened).toEqual([]);
    expect(world.logger.texts(log[0] as 'debug')).toContain(log[1]);
  });

  it('a failed description request opens no picker', async () => {
    world.backend.answer(META, { status: 500 });
    const videos = await service();
    await videos.openVideo([1, 2]);
    expect(modalProps).toEqual([]);
    expect(opened).toEqual([]);
  });

  it.each([
    { name: 'no user', currentUser: null, message: 'No user is currently logged in. Cannot open external video.' },
    { name: 'no session', currentUser: user(''), message: 'Session ID is missing. Cannot open external video.' },
  ])('$name: nothing is opened', async ({ currentUser, message }) => {
    world.currentUser.set(currentUser);
    const videos = await service();
    await videos.openVideoDirect(5);

    expect(opened).toEqual([]);
    expect(errors()).toEqual([`ExternalVideoService: ${message}`]);
  });

  it('checks the server address after the session', async () => {
    const videos = await service();
    world.currentUser.set(user('secret-1', { syncDevice: { serverUrl: '' } }));
    await videos.openVideoDirect(5);
    expect(errors()).toEqual(['ExternalVideoService: Server url is missing. Cannot open external video.']);
  });

  it('a refused opening is logged without the address', async () => {
    TestBed.overrideProvider(UrlOpenerService, { useValue: { openUrl: async (url: string) => Promise.reject(new Error(`cannot open ${url}`)) } });
    const videos = await service();
    await videos.openVideoDirect(5);
    expect(errors()).toEqual(['ExternalVideoService: Could not open external video.']);
    expect(JSON.stringify(world.logger.entries)).not.toContain('rk-session');
  });
});
