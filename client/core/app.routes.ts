import { Routes } from '@angular/router';

import { automationRoutes } from './automation/automation.routes';

// No guards: which page a user may see is decided by the frame's navigation rule. Every target
// comes from its own chunk, preloaded in the background after the first navigation.
export const routes: Routes = [
  { path: '', pathMatch: 'full', redirectTo: 'home' },
  {
    path: 'login',
    title: 'Login',
    loadChildren: () => import('../identity/pages/login.routes').then((m) => m.LoginRoutes),
  },
  { path: 'home', title: 'Home', loadChildren: () => import('../documents/home/home.routes').then((m) => m.HomeRoutes) },
  {
    path: 'documents',
    title: 'Documents',
    loadChildren: () => import('../documents/documents.routes').then((m) => m.DocumentsRoutes),
  },
  {
    path: 'track-ride',
    title: 'Track ride',
    loadChildren: () => import('../geolocation/track-ride.routes').then((m) => m.TrackRideRoutes),
  },
  { path: 'forms', title: 'Forms', loadChildren: () => import('../forms/forms.routes').then((m) => m.FormsRoutes) },
  // These two stand before "settings" so that they win over its table.
  {
    path: 'settings/sync-reports',
    pathMatch: 'full',
    loadChildren: () => import('../sync/sync-report.routes').then((m) => m.SyncReportRoutes),
  },
  {
    path: 'settings/subscribe-knowledge',
    pathMatch: 'full',
    loadChildren: () => import('../documents/subscribe-knowledge.routes').then((m) => m.SubscribeKnowledgeRoutes),
  },
  { path: 'settings', loadChildren: () => import('../settings/settings.routes').then((m) => m.SettingsRoutes) },
  {
    path: 'initial-sync',
    title: 'Initial Sync',
    loadComponent: () => import('../sync/initial-synchronization.page').then((m) => m.InitialSynchronizationPage),
  },
  {
    path: 'railway-knowledge',
    loadChildren: () => import('../railway-knowledge/railway-knowledge.routes').then((m) => m.RailwayKnowledgeRoutes),
  },
  {
    path: 'digital-order-qxb',
    loadChildren: () => import('../drive/digital-order-qxb.routes').then((m) => m.DigitalOrderQxbRoutes),
  },
  {
    path: 'digital-order-velb',
    loadChildren: () => import('../drive/digital-order-velb.routes').then((m) => m.DigitalOrderVelbRoutes),
  },
  {
    path: 'drive-advisory',
    loadChildren: () => import('../drive/drive-advisory.routes').then((m) => m.DriveAdvisoryRoutes),
  },
  ...automationRoutes(),
  { path: '**', pathMatch: 'full', redirectTo: 'home' },
];
