#include "apps/ui/CatalogTranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "apps/Translate.h"

namespace apps::ui {

QString TCatalogTranslator::translate(const char* context, const char* sourceText,
                                      const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || sourceText == nullptr || *context == '\0') return {};
  // Always with the context: a context-less entry of the same text may mean
  // something else in another dialog.
  const std::optional<std::string_view> found =
      FindTranslation(Language(), "runtime", context, sourceText);
  if (!found) return {};
  return QString::fromUtf8(found->data(), static_cast<qsizetype>(found->size()));
}

TToolkitTranslators InstallToolkitTranslators(QCoreApplication& app) {
  TToolkitTranslators result;
  const QString code = QString::fromStdString(Language());
  if (code.isEmpty() || code == QLatin1String("en")) return result;
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    app.installTranslator(qt.get());
    result.Qt = std::move(qt);
  }
  // Installed last, asked first.
  result.Catalog = std::make_unique<TCatalogTranslator>();
  app.installTranslator(result.Catalog.get());
  return result;
}

}  // namespace apps::ui
