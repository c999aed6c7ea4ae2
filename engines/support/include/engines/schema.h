// The tables of the repository's database and of its image cache, shared
// by the repository module (which uses them) and the data module (which
// checks, upgrades and replaces the files). A database records its schema
// version in PRAGMA user_version; version 0 is an empty file.
#pragma once

#include <string>

#include "engines/sqlite_db.h"

namespace engines::schema {

inline constexpr int kVersion = 2;
inline constexpr int kCacheVersion = 1;

// The tables of schema `version` (1 .. kVersion) with the main category
// and the repository's ID, in a file that holds none yet.
void Create(Database& db, int version = kVersion);
// Brings a database of an older version to kVersion, in one transaction.
void Upgrade(Database& db);
void CreateCache(Database& db);

int Version(Database& db);

// WAL journal and the settings every connection of the engines uses.
void Configure(Database& db);

}  // namespace engines::schema
