/**
 * Tells whether a reply still belongs to the newest request: each `begin` (and each `supersede`,
 * for a local change that makes replies in flight stale) replaces every earlier ticket.
 */
export class LatestRequest {
  private generation = 0;

  /** A ticket for a new request; it answers true until a newer request or change replaces it. */
  begin(): () => boolean {
    const mine = ++this.generation;
    return () => mine === this.generation;
  }

  /** Makes every reply still on its way stale, without starting a request. */
  supersede(): void {
    this.generation++;
  }
}
