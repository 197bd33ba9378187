import { Routes } from '@angular/router';

import { ChangePasswordPage } from './change-password.page';
import { SettingsPage } from './settings.page';
import { UserSettingsPage } from './user-settings/user-settings.page';

export const SettingsRoutes: Routes = [
  {
    path: '',
    title: 'Settings',
    component: SettingsPage,
    children: [
      { path: 'user-settings', title: 'User-Settings', component: UserSettingsPage },
      { path: 'change-password', title: 'Change password', component: ChangePasswordPage },
    ],
  },
];
