import { Routes } from '@angular/router';

import { SettingsPage } from './settings.page';

export const SettingsRoutes: Routes = [{ path: '', title: 'Settings', component: SettingsPage, children: [] }];
