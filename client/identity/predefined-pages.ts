/** Kind of a navigation page. 7 is not used by any page. */
export enum PageType {
  Documents = 0,
  DailyLa = 1,
  RailwayKnowledge = 2,
  Websites = 3,
  Forms = 4,
  DriveMode = 5,
  Imports = 6,
  DriveActivity = 8,
  DynamicSchedule = 9,
  ReceiveForMe = 10,
  ReceiveForGroup = 11,
  ReceiveForEveryone = 12,
}

/** Side-menu group; the menu shows them in this order. */
export enum MenuGroup {
  Drive = 0,
  View = 1,
  Receive = 2,
  Create = 3,
}

/** State of a side-menu entry. */
export enum MenuBadgeState {
  BLUE = 1,
  RED = 2,
  WARNING = 3,
}

export interface PageTitle {
  readonly de: string;
  readonly en: string;
}

export interface PageConfig {
  /** An icon name of the general icon set, or an asset path when `externalIcon` is true. */
  readonly icon: string;
  readonly externalIcon: boolean;
  readonly url: string;
  /** Starts another application instead of a route. */
  readonly launchUrl?: string;
  readonly almanacIdentifier?: string;
  readonly almanacPath?: string;
}

/** One entry of the navigation. */
export interface Page {
  readonly pageUid: string;
  readonly title: PageTitle;
  readonly type: PageType;
  readonly config: PageConfig;
  readonly groupDefinition: MenuGroup;
}

export type PredefinedPageKey =
  | 'trainSchedules'
  | 'everyone'
  | 'group'
  | 'me'
  | 'importantDocuments'
  | 'confirmations'
  | 'dossiers'
  | 'favorites'
  | 'localDocuments'
  | 'websites'
  | 'forms'
  | 'driveAdvisory'
  | 'trackRide'
  | 'digitalOrderQXB'
  | 'digitalOrderVELB'
  | 'dailyLa'
  | 'knowledge'
  | 'railwayKnowledge'
  | 'dynamicSchedule';

const ASSET_ICONS = '/assets/k3v3-icons-colourable/';

/** The infrastructure company whose driver advisory the program shows. */
export const INFRASTRUCTURE_COMPANY = 'QXB Infrastruktur';

function page(
  pageUid: string,
  de: string,
  en: string,
  type: PageType,
  groupDefinition: MenuGroup,
  icon: string,
  config: Partial<Omit<PageConfig, 'icon' | 'externalIcon'>> = {},
): Page {
  const externalIcon = icon.endsWith('.svg');
  return Object.freeze({
    pageUid,
    title: Object.freeze({ de, en }),
    type,
    config: Object.freeze({
      icon: externalIcon ? ASSET_ICONS + icon : icon,
      externalIcon,
      url: `/documents/${pageUid}`,
      ...config,
    }),
    groupDefinition,
  });
}

const { Documents, Forms, DriveActivity, RailwayKnowledge, DynamicSchedule } = PageType;
const { Drive, View, Receive, Create } = MenuGroup;

/** The fixed catalogue of page kinds; menus, search and breadcrumbs compare their `pageUid`. */
export const predefinedPages: Readonly<Record<PredefinedPageKey, Page>> = Object.freeze({
  trainSchedules: page('trainschedules', 'Fahrpläne VLB', 'Schedules VELB', Documents, Receive, 'documents-outline'),
  everyone: page('everyone', 'Für alle', 'For everyone', Documents, Receive, 'all-users-outline.svg'),
  group: page('group', 'Meine Gruppe', 'My group', Documents, Receive, 'people-outline'),
  me: page('me', 'Für mich', 'For me', Documents, Receive, 'person-outline'),
  importantDocuments: page('important-documents', 'Wichtige Dokumente', 'Important documents', Documents, View, 'important-documents.svg'),
  confirmations: page('confirmations-page', 'Zu bestätigen', 'To confirm', Documents, View, 'confirmations-outline.svg', {
    almanacIdentifier: 'confirmations-page',
  }),
  dossiers: page('dossiers', 'Arbeitsmappen', 'Work folders', Documents, View, 'dossiers-outline.svg', { almanacIdentifier: 'dossiers' }),
  favorites: page('favorites', 'Favoriten', 'Favorites', Documents, View, 'favorites-outline.svg', { almanacIdentifier: 'favorites' }),
  localDocuments: page('imported-documents', 'Lokale Dokumente', 'Local documents', Documents, Receive, 'local-documents.svg', {
    almanacIdentifier: 'imported-documents',
  }),
  websites: page('websites', 'Webseiten', 'Websites', Documents, Receive, 'earth-outline', { almanacIdentifier: 'websites' }),
  forms: page('forms', 'Formulare', 'Forms', Forms, Create, 'forms.svg', { url: '/forms' }),
  driveAdvisory: page(
    'drive-advisory',
    `FAS ${INFRASTRUCTURE_COMPANY}`,
    `DAS ${INFRASTRUCTURE_COMPANY}`,
    DriveActivity,
    Drive,
    'eco-outline.svg',
    { url: '/drive-advisory' },
  ),
  trackRide: page('track-ride', 'Fahrt aufzeichnen', 'Record a trip', DriveActivity, Drive, 'track-ride.svg', { url: '/track-ride' }),
  digitalOrderQXB: page('digital-order-qxb', 'Digitaler Befehl QXB', 'Digitaler Befehl QXB', DriveActivity, Drive, 'digital-order-qx.svg', {
    url: '/digital-order-qxb',
  }),
  digitalOrderVELB: page(
    'digital-order-velb',
    'Digitaler Befehl VLB',
    'Digital Instruction VLB',
    DriveActivity,
    Drive,
    'digital-order-vl.svg',
    { url: '/digital-order-velb' },
  ),
  dailyLa: page('dailyla', 'La-Dokumente', 'La-Documents', Documents, View, 'daily-la.svg'),
  knowledge: page('sync-knowledge', 'Kenntnisse', 'Knowledge', Documents, Receive, 'knowledges-outline.svg', {
    almanacIdentifier: 'sync-knowledge',
  }),
  railwayKnowledge: page('railway-knowledge', 'Streckenkenntnis', 'Routeknowledge', RailwayKnowledge, Create, 'map-outline', {
    url: '/railway-knowledge',
  }),
  dynamicSchedule: page('dynamic-schedule', 'Dynamischer Fahrplan', 'Dynamic schedule', DynamicSchedule, Drive, 'dynamic-schedule.svg', {
    url: '',
    launchUrl: 'tamordynamicschedule://',
  }),
});
