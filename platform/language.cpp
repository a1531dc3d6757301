/*
 * Puts Qt into German for as long as the object lives: the default locale becomes German, and Qt's
 * own German translation is installed when it loads.
 */
#include "platform/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

GermanLanguage::GermanLanguage()
{
    const QLocale german(QLocale::German, QLocale::Germany);
    // m_previous is built before this body runs, so it already holds the old default that the
    // destructor puts back.
    QLocale::setDefault(german);
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        m_translator = std::move(translator);
}

GermanLanguage::~GermanLanguage()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
    QLocale::setDefault(m_previous);
}

} // namespace platform
