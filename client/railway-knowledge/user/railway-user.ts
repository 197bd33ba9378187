import * as z from 'zod/mini';

export type UserRight = 'none' | 'read' | 'write' | 'create';

const LEVELS: readonly string[] = ['none', 'read', 'write', 'create'];

export interface RailwayUserRights {
  readonly admin: string;
  readonly overview: string;
  readonly general: string;
  readonly locoTypeKnowledge: string;
  readonly stationKnowledge: string;
  readonly railwayKnowledge: string;
}

export interface RailwayUser {
  readonly id: number;
  readonly firstName: string;
  readonly lastName: string;
  readonly email: string;
  readonly language: string;
  readonly isScheduler: boolean;
  readonly hasAdminRole: boolean;
  readonly isClientUser: boolean;
  readonly canCreate: boolean;
  readonly subsystems: readonly unknown[];
  readonly fullName: string;
  readonly userRights: RailwayUserRights;
  readonly [field: string]: unknown;
}

export const EMPTY_RAILWAY_USER: RailwayUser = {
  id: 0,
  firstName: '',
  lastName: '',
  email: '',
  language: '',
  isScheduler: false,
  hasAdminRole: false,
  isClientUser: false,
  canCreate: false,
  subsystems: [],
  fullName: '',
  userRights: { admin: 'none', overview: 'none', general: 'none', locoTypeKnowledge: 'none', stationKnowledge: 'none', railwayKnowledge: 'none' },
};

const railwayUserSchema = z.looseObject({
  id: z.number(),
  fullName: z.nullish(z.string()),
  userRights: z.nullish(z.looseObject({})),
});

/** The backend's record over the empty one, so an unsent field reads as "nothing granted". */
export function toRailwayUser(result: unknown): RailwayUser | undefined {
  const parsed = railwayUserSchema.safeParse(result);
  if (!parsed.success) return undefined;
  const { fullName, userRights, ...rest } = parsed.data;
  return {
    ...EMPTY_RAILWAY_USER,
    ...rest,
    fullName: fullName ?? '',
    userRights: { ...EMPTY_RAILWAY_USER.userRights, ...(userRights as Partial<RailwayUserRights> | null | undefined) },
  };
}

/** Whether a right reaches the required level; an unknown level reaches nothing. */
export function checkUserRights(userRight: string, requiredRight: string): boolean {
  switch (requiredRight) {
    case 'create':
      return userRight === 'create';
    case 'write':
      return userRight === 'create' || userRight === 'write';
    case 'read':
      return userRight === 'create' || userRight === 'write' || userRight === 'read';
    default:
      return LEVELS.includes(userRight);
  }
}
