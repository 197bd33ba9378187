/** Which overview the route-knowledge page shows. */
export enum RailwayKnowledgeViews {
  Line = 0,
  RailwaySystem = 1,
}

/** The knowledge kind on screen. */
export enum SchedulerOverviewMode {
  RailwayKnowledge = 0,
  StationKnowledge = 1,
  LocoTypeKnowledge = 2,
}

/** The state of one piece of knowledge, as the backend sends it. */
export enum KnowledgeState {
  Valid = 'valid',
  Endangered = 'endangered',
  Expired = 'expired',
  None = 'none',
  Acquiring = 'acquiring',
}

/** Actions on a tracked ride. */
export enum SelectedRideButtonAction {
  Save = 0,
  Delete = 1,
  Edit = 2,
  Cancel = 3,
  Revert = 4,
}

const VALIDITY_COLORS: Readonly<Record<string, string>> = {
  valid: 'greenyellow',
  endangered: 'orange',
  expired: 'red',
  acquiring: '#f930f4',
};

/** A map line's colour; "" leaves the map's default. */
export function getValidityColor(validity: string | null | undefined): string {
  return (validity && Object.hasOwn(VALIDITY_COLORS, validity) ? VALIDITY_COLORS[validity] : undefined) ?? '';
}

/** A table row's style class for its state, or none. */
export function knowledgeStateClass(state: string | null | undefined): string {
  return state ? `${state}-knowledge` : '';
}
