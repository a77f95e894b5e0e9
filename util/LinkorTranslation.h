#pragma once

#include "linkor/base/Export.h"

#include <QLocale>
#include <QStringList>

class QTranslator;

// Where a deployment puts the translations of the windows' and the sign-on's
// texts, linkor_<language>.qm (made with lrelease from a translated copy of
// linkor_en.ts), first found first: the directory that LINKOR_TRANSLATIONS_DIR
// names, then share/linkor/translations beside the program's bin directory,
// then translations beside the program.
LINKOR_EXPORT QStringList LinkorTranslationDirectories();

// Installs the translation for the locale's languages (de_AT falls back to
// de) from the first directory that has one; the application owns it. None
// found: the texts stay English and nothing is installed.
LINKOR_EXPORT QTranslator* InstallLinkorTranslation(const QLocale& locale,
                                                    const QStringList& directories);
