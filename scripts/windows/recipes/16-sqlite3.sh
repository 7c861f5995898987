# SQLite: the amalgamation is generated natively (it needs tclsh and host tools), then compiled
# once for Windows with the options of Debian's build that change behaviour or the API the
# program may see. The Windows VFS takes UTF-8 file names and converts them itself.
fetch sqlite3
version="$(cat VERSION)"
mkdir _native
(cd _native
 unset CC CXX AR RANLIB CFLAGS CXXFLAGS CPPFLAGS LDFLAGS PKG_CONFIG PKG_CONFIG_LIBDIR
 ../configure >/dev/null
 make -j "$JOBS" sqlite3.c sqlite3.h)
flags=(
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS
  -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_ENABLE_FTS4 -DSQLITE_ENABLE_FTS5
  -DSQLITE_ENABLE_JSON1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_RTREE=1
  -DSQLITE_SECURE_DELETE -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY
  -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW
  -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB
  -DSQLITE_MAX_VARIABLE_NUMBER=250000
)
$CC $CFLAGS -fno-strict-aliasing "${flags[@]}" -c _native/sqlite3.c -o sqlite3.o
rm -f libsqlite3.a
$AR rcs libsqlite3.a sqlite3.o
mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig"
install -m644 _native/sqlite3.h src/sqlite3ext.h "$PREFIX/include/"
install -m644 libsqlite3.a "$PREFIX/lib/"
cat >"$PREFIX/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: SQLite
Description: SQL database engine
Version: $version
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
