import { Routes } from '@angular/router';

import { LoginPageComponent } from './login-page/login-page.component';
import { ServerLoginComponent } from './server-login/server-login.component';
import { UserLoginComponent } from './user-login/user-login.component';
import { UserSelectionComponent } from './user-selection/user-selection.component';

// Which child is shown is decided by the login page from the device's registration.
export const LoginRoutes: Routes = [
  {
    path: '',
    component: LoginPageComponent,
    children: [
      { path: 'server', component: ServerLoginComponent },
      { path: 'user', component: UserLoginComponent },
      { path: 'selection', component: UserSelectionComponent },
    ],
  },
];
