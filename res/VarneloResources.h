#pragma once
// Varnelo's menus, accelerators, toolbar, strings and icons. Call once,
// after the QApplication exists and before the main frame is loaded.

void RegisterVarneloResources();
