#pragma once

class QApplication;

// Names the program to the desktop and maps the captions' Japanese face to one installed here.
void setUpApplication(QApplication& app);
