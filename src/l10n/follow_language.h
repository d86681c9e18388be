#pragma once
// Models whose texts follow the language of the moment.

#include <QObject>

#include <functional>

// Makes a view model follow the language: after every load, rebuild (when
// given) remakes what the model keeps with texts in it, then every property
// of the model announces a change (each notify signal without arguments), so
// a view reads its texts again. Ends with the model.
void followLanguage(QObject *model, std::function<void()> rebuild = {});
