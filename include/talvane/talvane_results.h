/* talvane_results.h: the results store's small C API, for host programs and
 * the Python package (through ctypes): one call stores a run's finished
 * record, schema 1 or 2, in a station's SQLite file or, through the station's
 * queue, in the line's PostgreSQL server. Exported by libtalvane_results.so.1
 * (Linux only: the Windows build has no results store).
 *
 * store:   a SQLite file's path or postgresql://USER@HOST:PORT/DB (a password
 *          never stands in it: ~/.pgpass or PGPASSFILE gives it); NULL or ""
 *          takes TALVANE_RESULTS, else talvane-results.db in the working folder.
 * queue:   the station's queue for a PostgreSQL store; NULL or "" takes
 *          talvane-queue.db in the working folder. Unused for a SQLite store.
 * station_name: the bench of a schema-1 record (which names none); NULL or ""
 *          takes the host name. Unused for schema 2.
 * message: one line of what happened (the bad key of a refused record, why
 *          the store could not be written, how many records wait), cut to
 *          message_size with its terminating NUL; may be NULL when
 *          message_size is 0.
 *
 * Returns TALVANE_RESULTS_STORED (0) when the record is stored or queued (a
 * record whose id is already there counts as stored), TALVANE_RESULTS_REFUSED
 * (1) when the record is bad, nothing of it stored, TALVANE_RESULTS_UNUSABLE
 * (2) when the store or queue could not be opened or written. Forwarding to
 * the server takes at most about 1.5 s; what it leaves waits in the queue.
 */
#ifndef TALVANE_RESULTS_H
#define TALVANE_RESULTS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TALVANE_RESULTS_STORED 0
#define TALVANE_RESULTS_REFUSED 1
#define TALVANE_RESULTS_UNUSABLE 2

__attribute__((visibility("default"))) int talvane_results_store(const char* store, const char* queue,
                                                                 const char* record_json, const char* station_name,
                                                                 char* message, size_t message_size);

/* A new record id: a version-4 UUID in its 36-character form, written with
 * its NUL into id (id_size at least 37). Returns 0, or 2 when no random bytes
 * could be had. */
__attribute__((visibility("default"))) int talvane_results_new_id(char* id, size_t id_size);

/* The lowercase hex SHA-256 of size bytes (64 characters and a NUL into
 * hex, hex_size at least 65). Returns 0, or 1 when hex is too small. */
__attribute__((visibility("default"))) int talvane_results_sha256(const void* bytes, size_t size, char* hex,
                                                                  size_t hex_size);

#ifdef __cplusplus
}
#endif

#endif /* TALVANE_RESULTS_H */
