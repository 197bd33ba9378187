import { Routes } from '@angular/router';

import { ChangePasswordPage } from './change-password.page';
import { SettingsPage } from './settings.page';

export const SettingsRoutes: Routes = [
  {
    path: '',
    title: 'Settings',
    component: SettingsPage,
    children: [{ path: 'change-password', title: 'Change password', component: ChangePasswordPage }],
  },
];
