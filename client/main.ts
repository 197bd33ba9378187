import { bootstrapClient } from './core/startup/bootstrap-client';

void bootstrapClient();
