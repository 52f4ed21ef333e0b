#pragma once

class QSqlDatabase;

// The catalogue's tables on a PostgreSQL server, made and changed by numbered
// migrations. Table kamvist_schema holds the number of the last one run; each
// start runs, in one transaction, those after it, so every migration runs
// once per database. An advisory lock makes workstations that start at the
// same moment take turns: the second sees the first one's number and runs
// nothing.

// The schema this program writes and reads.
constexpr int serverSchemaVersion = 1;

// Brings the schema of db (an open QPSQL connection) up to
// serverSchemaVersion; returns the number it found before. Raises AppError
// when a statement fails (nothing is changed then) or the database was made
// by a newer program.
int migrateServerSchema(QSqlDatabase &db);

// The clause that makes writing a row twice write it once: one workstation
// records each path once.
inline constexpr const char *sameRecordingConflict = "on conflict (workstation, md5(strpath)) do nothing";
