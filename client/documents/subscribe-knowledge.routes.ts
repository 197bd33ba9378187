import { Routes } from '@angular/router';

export const SubscribeKnowledgeRoutes: Routes = [
  { path: '', loadComponent: () => import('./knowledge/subscribe-knowledge.page').then((m) => m.SubscribeKnowledgePage) },
];
