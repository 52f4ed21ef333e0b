/*
 * Tracks whether a transaction is open and how many statements ran since the last commit;
 * beforeStatement opens one lazily, while statementDone, commitNow and the destructor close it.
 */
#include "catalogue/CatalogueBatch.h"

#include "catalogue/CatalogueConnection.h"
#include "common/AppError.h"

#include <QSqlDatabase>
#include <QSqlError>

CatalogueBatch::CatalogueBatch(CatalogueConnection &connection, int statementsPerCommit)
    : connection_(connection), statementsPerCommit_(statementsPerCommit)
{
    connection_.ensureOpen();
}

CatalogueBatch::~CatalogueBatch()
{
    if (!inTransaction_)
        return;
    QSqlDatabase db = connection_.database();
    // A commit that fails here cannot be reported; leave the connection usable.
    if (!db.commit())
        db.rollback();
}

void CatalogueBatch::beforeStatement()
{
    if (inTransaction_)
        return;
    QSqlDatabase db = connection_.database();
    if (!db.transaction())
        throw AppError(QStringLiteral("录像目录事务无法开始：%1").arg(db.lastError().text().trimmed()));
    inTransaction_ = true;
}

void CatalogueBatch::commit()
{
    QSqlDatabase db = connection_.database();
    // Cleared before committing, so after a failed commit and its rollback the next
    // beforeStatement begins afresh and the destructor does not commit again.
    inTransaction_ = false;
    if (!db.commit()) {
        const QString reason = db.lastError().text().trimmed();
        db.rollback();
        throw AppError(QStringLiteral("录像目录事务无法提交：%1").arg(reason));
    }
}

bool CatalogueBatch::statementDone()
{
    // With statementsPerCommit 100, calls 1 to 99 return false and the 100th commits and resets
    // the count.
    if (++statementsSinceCommit_ < statementsPerCommit_)
        return false;
    commitNow();
    return true;
}

void CatalogueBatch::commitNow()
{
    statementsSinceCommit_ = 0;
    if (inTransaction_)
        commit();
}
