#pragma once

#include <QString>
#include <QStringList>

// "QvnSample1 --help" (also -h): what the sample takes on its command line
// and where its phrases live, printed instead of opening the window.
bool WantsSampleHelp(const QStringList& arguments);
QString SampleHelpText();
