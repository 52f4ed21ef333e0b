#pragma once

class QCoreApplication;

// Every text of the program is Chinese; Qt's own standard texts (the Yes, No,
// OK and Cancel of message boxes) come from Qt's Chinese translation. False
// when the translation is not installed: those texts stay English.
bool installQtChineseTranslation(QCoreApplication &application);
