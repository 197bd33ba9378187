import { bootstrapClient } from './core/startup/bootstrap-client';
import { isTopDocument } from './core/startup/top-document';

if (isTopDocument(window)) void bootstrapClient();
