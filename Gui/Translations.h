#pragma once

class QCoreApplication;

// Loads Qt's own French texts (standard buttons, the file dialog, context menus) into the
// application. The texts the program sets itself stay as they are. False when the
// translation file is not installed; Qt's texts then stay in English.
bool installQtFrench(QCoreApplication &app);
