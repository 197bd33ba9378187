import { Routes } from '@angular/router';

import { AboutPage } from './about/about.page';
import { ChangePasswordPage } from './change-password.page';
import { CleanupSystemPage } from './cleanup-system/cleanup-system.page';
import { HelpPage } from './help/help.page';
import { SettingsPage } from './settings.page';
import { UserSettingsPage } from './user-settings/user-settings.page';

export const SettingsRoutes: Routes = [
  {
    path: '',
    title: 'Settings',
    component: SettingsPage,
    children: [
      { path: 'about', title: 'About', component: AboutPage },
      { path: 'help', title: 'Help', component: HelpPage },
      { path: 'user-settings', title: 'User-Settings', component: UserSettingsPage },
      { path: 'change-password', title: 'Change password', component: ChangePasswordPage },
      {
        path: 'licenses',
        data: { backUrl: '/settings/about' },
        loadChildren: () => import('./licenses/license-viewer.routes').then((m) => m.LicenseViewerRoutes),
      },
      { path: 'cleanup-system', title: 'Cleanup system', component: CleanupSystemPage },
    ],
  },
];
