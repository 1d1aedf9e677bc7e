// Qt's own texts in the program's language. The standard dialogs that Qt
// draws itself (the file and colour dialogs where the desktop offers none of
// its own) and the edit fields' menus would otherwise speak English inside a
// Japanese program, whatever the user's locale says.
#pragma once

class QTranslator;

// Installs Qt's Japanese translations (Debian's qt6-translations-l10n) in
// the running application. The translator belongs to the application; the
// result is it, or null when there is no application or the translations are
// not installed (Qt's texts then stay English).
QTranslator* InstallQtTranslations();
