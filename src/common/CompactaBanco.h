#pragma once

// Closes the main database and rewrites PRV.MDB compacted: the compacted copy is written to
// PRV_.MDB, flushed, and renamed over PRV.MDB in one step, so a PRV_.MDB found at start-up
// is always an unfinished compaction. Failures other than the ones passed over show
// "<number> - Erro ao Finalizar" and stop the remaining steps; PRV.MDB is then unchanged.
void CompactaBanco();
