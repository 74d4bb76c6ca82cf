// The headers that most files include, precompiled once per target (cmake/precompiled_headers.cmake).
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Only where the target's include path holds them: the targets that link the Qt module.
#if __has_include(<QObject>)
#include <QObject>
#include <QString>
#endif
#if __has_include(<QWidget>)
#include <QApplication>
#include <QWidget>
#endif
