#include "pages/BrowserPanel.h"

void BrowserPanel::showRenameDialog() {}

void BrowserPanel::confirmDelete() {}

void BrowserPanel::showExportMenu() {}
