import { computed, inject } from '@angular/core';
import { signalStore, withComputed, withProps } from '@ngrx/signals';
import * as L from 'leaflet';

import type { MapFeatureGroup } from '../../ui-components/map/map-layers';
import { RailwayAuthStore } from '../backend/railway-auth.store';
import type { RouteKnowledgeMapEntry } from '../backend/railway-models';
import { RouteKnowledgeService } from '../backend/route-knowledge.service';
import { getValidityColor } from '../stores/knowledge-kinds';
import { SessionList } from '../stores/session-list';

type Point = [number, number];

const isPoint = (point: unknown): point is Point =>
  Array.isArray(point) && point.length === 2 && point.every((value) => typeof value === 'number' && Number.isFinite(value));

export function mapEntryTooltip(entry: RouteKnowledgeMapEntry): string {
  return `${entry.fromStationName ?? ''} - ${entry.toStationName ?? ''} (${entry.railwaySystemName ?? ''} - ${entry.railwaySystemLineName ?? ''})`;
}

/** One group of lines coloured by validity; an entry whose points are not all number pairs is left out. */
export function knowledgeMapGroups(entries: readonly RouteKnowledgeMapEntry[]): MapFeatureGroup[] {
  const group = L.featureGroup();
  for (const entry of entries) {
    if (!entry.coordinates.every(isPoint)) continue;
    const color = getValidityColor(entry.validity);
    const line = L.polyline(entry.coordinates as Point[], { weight: 5, ...(color ? { color } : {}) });
    line.bindTooltip(mapEntryTooltip(entry), { sticky: true });
    group.addLayer(line);
  }
  return [{ featureGroup: group, bringToBack: true, useBounds: true }];
}

/** The user's route knowledge on the map; the page provides it, so each visit fetches anew. */
export const UserKnowledgeStore = signalStore(
  withProps(() => {
    const service = inject(RouteKnowledgeService);
    return { _entries: new SessionList(inject(RailwayAuthStore).sessionId, () => service.getRouteKnowledgeMapData()) };
  }),
  withComputed(({ _entries }) => ({
    selectedUserMapData: computed(() => knowledgeMapGroups(_entries.items())),
  })),
);
