#pragma once

class QWidget;

// Sets every label of `panel` to show its text as it stands. Captions come
// from the settings file, titles and statuses from the user and the network;
// read as markup, a caption such as <img src="/dev/zero"> would read until
// memory runs out, and a picture path naming a pipe would hang the panel.
void showLabelsAsPlainText(QWidget* panel);
