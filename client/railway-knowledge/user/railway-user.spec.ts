import { TestBed } from '@angular/core/testing';
import { afterEach, describe, expect, it } from 'vitest';

import { type RailwayWorld, okReply, provideRailwayWorld, settle, user } from '../testing/railway-test-bed';
import { EMPTY_RAILWAY_USER, checkUserRights } from './railway-user';
import { RailwayUserStore } from './railway-user.store';

const INFO = 'railwayknowledge/getUserInformation';

describe('checkUserRights', () => {
  const levels = ['none', 'read', 'write', 'create', 'admin?'];
  it.each([
    { required: 'create', granted: ['create'] },
    { required: 'write', granted: ['write', 'create'] },
    { required: 'read', granted: ['read', 'write', 'create'] },
    { required: 'none', granted: ['none', 'read', 'write', 'create'] },
    { required: 'unknown', granted: ['none', 'read', 'write', 'create'] },
  ])('required $required is reached by $granted', ({ required, granted }) => {
    expect(levels.filter((level) => checkUserRights(level, required))).toEqual(granted);
  });
});

describe('RailwayUserStore', () => {
  let world: RailwayWorld;
  afterEach(() => world.host.uninstall());

  async function start(info: unknown = { id: 31, fullName: 'Dana Demo', userRights: { railwayKnowledge: 'create' }, unread: 1 }) {
    world = provideRailwayWorld();
    world.backend.answer(INFO, typeof info === 'function' ? (info as never) : okReply(info));
    const store = TestBed.inject(RailwayUserStore);
    await settle();
    return store;
  }

  it('holds the record of each new session as current and selected user, rights filled from the empty record', async () => {
    const store = await start();

    expect(world.backend.of(INFO).map((r) => r.sessionid)).toEqual(['rk-session-1']);
    expect(store.currentUser()).toBe(store.selectedUser());
    expect(store.selectedUser()).toMatchObject({ id: 31, fullName: 'Dana Demo', unread: 1, firstName: '' });
    expect(store.selectedUser().userRights).toEqual({ ...EMPTY_RAILWAY_USER.userRights, railwayKnowledge: 'create' });
  });

  it.each([
    { name: 'a failed fetch', reply: { status: 500 } },
    { name: 'a record without id', reply: okReply({ fullName: 'x' }) },
  ])('keeps the records after $name', async ({ reply }) => {
    const store = await start();
    world.backend.answer(INFO, reply);
    world.currentUser.set(user());
    await settle();

    expect(world.backend.of(INFO)).toHaveLength(2);
    expect(store.selectedUser().id).toBe(31);
  });

  it('returns to the empty record when another program user becomes current, until the reply for it', async () => {
    const store = await start();
    let release = () => {};
    world.backend.answer(INFO, () => new Promise((resolve) => (release = () => resolve(okReply({ id: 32, fullName: 'Emil' })))));
    world.currentUser.set(user('secret-2', { id: 8 }));
    await settle();

    expect(store.selectedUser()).toBe(EMPTY_RAILWAY_USER);
    release();
    await settle();
    expect(store.selectedUser().id).toBe(32);
  });

  it('keeps the record while the same program user logs in again', async () => {
    const store = await start();
    world.backend.answer(INFO, () => new Promise(() => {}));
    world.currentUser.set(user());
    await settle();

    expect(store.selectedUser().id).toBe(31);
  });
});
