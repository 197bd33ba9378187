/** The identity that keys a user's stored data: one user of one customer. */
export interface UserProfile {
  readonly userId: string | number;
  readonly customerId: string | number;
}

export function sameUserProfile(a: UserProfile | null, b: UserProfile | null): boolean {
  return a === b || (a !== null && b !== null && a.userId === b.userId && a.customerId === b.customerId);
}
