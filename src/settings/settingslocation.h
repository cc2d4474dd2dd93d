#pragma once

#include <QString>

// The settings file beside the program, joined to the program folder unchanged; or, where
// the user may not write that folder, in the user's configuration folder.
QString settingsFilePath(const QString& programFolder);

// The same choice with the folder's writability given, as the caller or a test knows it.
QString settingsFilePath(const QString& programFolder, bool programFolderWritable);
