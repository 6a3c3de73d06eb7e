/*
 * Writes an import's requisitions, stock movements and ledger entries through owner-rights
 * functions inside PostgreSQL rather than straight into the tables. The caller inserts rows into
 * the batch target() names, and applyProcessing() or applyUndo() then compares the batch with the
 * import and copies it into the tables or raises an error. The transaction ties these calls
 * together: batch rows carry its id and the locks lockStock() takes last until it ends, so they
 * must all run in one. create() installs the batches, functions and triggers beforehand. On
 * another engine target() returns the table itself and lockStock() only reads.
 */
#include "stockwrites.h"

#include "platform/db/connection.h"
#include "rights.h"

#include <QStringList>

namespace vorta::server::stockwrites {

namespace {

// Pairs a table with the unlogged one that receives its rows first. The pointers refer to string
// literals, so a Batch owns nothing and can be copied freely.
struct Batch {
    const char* table;   // as the library names it
    const char* batch;   // its batch, in schema vorta
    // These columns follow transacao in the batch's index. One transaction's rows can so be looked
    // up by requisition, and its movements read by company and material in id order, the order in
    // which their running balance is summed.
    const char* key;   // how the functions reach its rows of a transaction
};

// The names are upper case because target() compares them exactly; create() lowers them for its
// scripts. An entry here gives a table its batch and redirects its rows, but nothing more: the
// functions name each batch by hand. A new entry therefore also needs its checks and its INSERT in
// kFunctions and a DELETE in vorta.esvaziar_lote, or its rows would stay in the batch and never
// reach the table.
const Batch kBatches[] = {
    {"VORTA_MAT.REQUISICAO", "VORTA.LOTE_REQUISICAO", "ano_requisicao, numero_requisicao"},
    {"VORTA_MAT.ITEM_REQUISICAO", "VORTA.LOTE_ITEM_REQUISICAO", "ano_requisicao, numero_requisicao"},
    {"VORTA_MAT.MOVIMENTO_ESTOQUE", "VORTA.LOTE_MOVIMENTO_ESTOQUE",
     "codigo_empresa, codigo_material, id_movimento_estoque"},
    {"VORTA_FIS.LANCAMENTO_CONTABIL", "VORTA.LOTE_LANCAMENTO_CONTABIL", "ano_requisicao, numero_requisicao"},
};

// The batches hold the columns of their tables and the transaction that wrote each row: a function
// takes the rows of its own transaction only (a row some session left committed is never taken).
// Unlogged: what they hold lives no longer than one transaction.
const char* const kBatchTable = R"SQL(
CREATE UNLOGGED TABLE IF NOT EXISTS %2 (LIKE %1 INCLUDING DEFAULTS);
ALTER TABLE %2 ADD COLUMN IF NOT EXISTS transacao xid8 DEFAULT pg_catalog.pg_current_xact_id() NOT NULL;
CREATE INDEX IF NOT EXISTS %3 ON %2 (transacao, %4);
)SQL";

// Every function here works on one import: its lines, requisitions and entries are reached through
// their indexes (enable_seqscan off). The statistics cannot tell how many rows the run itself has just
// written, and a plan made for a few rows (a nested loop over whole tables) would grow with the square of
// the import. The cost that setting gives a scan must not make the server compile the plans (jit off).
// The two that write sort and hash a whole import's batch: with room enough to do it in memory.
// %1 requisicao's columns, %2 item_requisicao's, %3 movimento_estoque's without saldo_anterior,
// %4 lancamento_contabil's. Helpers without SECURITY DEFINER write nothing when a login calls them
// itself: only the owner-rights functions below reach the tables through them.
const char* const kFunctions = R"SQL(
-- Whether the statement runs with the rights of the owner of our tables (inside the functions below,
-- or for an administrator of the database).
CREATE OR REPLACE FUNCTION vorta.com_direitos_do_dono() RETURNS boolean LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT pg_catalog.pg_has_role(current_user, (SELECT c.relowner FROM pg_catalog.pg_class c
                                               WHERE c.oid = 'vorta_fro.importacao_dados_epta'::regclass), 'USAGE')
$$;

-- The import's company, its header locked, after checking the login's process right there and the
-- situation the step starts from.
CREATE OR REPLACE FUNCTION vorta.importacao_a_gravar(p_importacao numeric, p_situacao text) RETURNS numeric
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_empresa numeric;
  v_situacao text;
BEGIN
  SELECT h.codigo_empresa, h.situacao INTO v_empresa, v_situacao
    FROM vorta_fro.importacao_dados_epta h WHERE h.id_importacao_dados_epta = p_importacao FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ORA-20001: Importação EPTA % não encontrada.', p_importacao;
  END IF;
  IF NOT (vorta.login_administrador() OR vorta.empresa_da_sessao(v_empresa, ARRAY['processar'])) THEN
    RAISE EXCEPTION 'ORA-01031: privilégios insuficientes: o usuário % não tem o direito de processar e desfazer na empresa %',
                    session_user, v_empresa USING ERRCODE = '42501';
  END IF;
  IF v_situacao IS DISTINCT FROM p_situacao THEN
    RAISE EXCEPTION 'ORA-20002: A importação EPTA % está na situação %; o servidor não grava este passo nela.', p_importacao, v_situacao;
  END IF;
  RETURN v_empresa;
END
$$;

CREATE OR REPLACE FUNCTION vorta.recusar_lote(p_importacao numeric, p_passo text, p_motivo text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_motivo IS NOT NULL THEN
    RAISE EXCEPTION 'ORA-20013: O servidor recusou a gravação % da importação EPTA %: %.', p_passo, p_importacao, p_motivo;
  END IF;
END
$$;

-- Locks the company's balances of the materials, in material order, and reads them.
CREATE OR REPLACE FUNCTION vorta.bloquear_estoque(p_empresa numeric, p_materiais numeric[])
RETURNS TABLE (codigo_material numeric, quantidade_saldo numeric)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT (vorta.login_administrador() OR vorta.empresa_da_sessao(p_empresa, ARRAY['processar'])) THEN
    RAISE EXCEPTION 'ORA-01031: privilégios insuficientes: o usuário % não tem o direito de processar e desfazer na empresa %',
                    session_user, p_empresa USING ERRCODE = '42501';
  END IF;
  RETURN QUERY SELECT s.codigo_material, s.quantidade_saldo FROM vorta_mat.estoque_material s
                WHERE s.codigo_empresa = p_empresa AND s.codigo_material = ANY (p_materiais)
                ORDER BY s.codigo_material FOR UPDATE;
END
$$;

-- The batch's movements into the stock: balance rows made where missing and locked in one order, each
-- movement's previous balance from the stored balance and the movements before it, the balances moved
-- by the sum. A balance never goes negative.
CREATE OR REPLACE FUNCTION vorta.mover_estoque_do_lote() RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp SET enable_seqscan = off SET jit = off AS $$
DECLARE
  v_tx xid8 := pg_catalog.pg_current_xact_id();
  v_motivo text;
BEGIN
  INSERT INTO vorta_mat.estoque_material (codigo_empresa, codigo_material, quantidade_saldo)
  SELECT DISTINCT m.codigo_empresa, m.codigo_material, 0 FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx
  ON CONFLICT (codigo_empresa, codigo_material) DO NOTHING;
  PERFORM 1 FROM vorta_mat.estoque_material s
   WHERE (s.codigo_empresa, s.codigo_material) IN (SELECT m.codigo_empresa, m.codigo_material FROM vorta.lote_movimento_estoque m
                                                    WHERE m.transacao = v_tx)
   ORDER BY s.codigo_empresa, s.codigo_material FOR UPDATE;
  SELECT pg_catalog.format('o saldo do material %s na empresa %s não cobre a saída do movimento %s (saldo %s, saída %s)',
                           t.codigo_material, t.codigo_empresa, t.id_movimento_estoque, t.saldo_anterior, t.quantidade)
    INTO v_motivo
    FROM (SELECT m.*, s.quantidade_saldo + coalesce(sum(CASE m.entrada_saida WHEN 'E' THEN m.quantidade ELSE -m.quantidade END)
                        OVER (PARTITION BY m.codigo_empresa, m.codigo_material ORDER BY m.id_movimento_estoque
                              ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0) AS saldo
            FROM vorta.lote_movimento_estoque m
            JOIN vorta_mat.estoque_material s ON s.codigo_empresa = m.codigo_empresa AND s.codigo_material = m.codigo_material
           WHERE m.transacao = v_tx) t
   WHERE t.entrada_saida = 'S' AND t.saldo < t.quantidade
   ORDER BY t.id_movimento_estoque LIMIT 1;
  IF v_motivo IS NOT NULL THEN
    RAISE EXCEPTION 'ORA-20010: %.', v_motivo;
  END IF;
  INSERT INTO vorta_mat.movimento_estoque (%3, saldo_anterior)
  SELECT %5, s.quantidade_saldo + coalesce(sum(CASE m.entrada_saida WHEN 'E' THEN m.quantidade ELSE -m.quantidade END)
                 OVER (PARTITION BY m.codigo_empresa, m.codigo_material ORDER BY m.id_movimento_estoque
                       ROWS BETWEEN UNBOUNDED PRECEDING AND 1 PRECEDING), 0)
    FROM vorta.lote_movimento_estoque m
    JOIN vorta_mat.estoque_material s ON s.codigo_empresa = m.codigo_empresa AND s.codigo_material = m.codigo_material
   WHERE m.transacao = v_tx;
  UPDATE vorta_mat.estoque_material s
     SET quantidade_saldo = s.quantidade_saldo + t.variacao, data_ultimo_movimento = t.ultimo
    FROM (SELECT m.codigo_empresa, m.codigo_material,
                 sum(CASE m.entrada_saida WHEN 'E' THEN m.quantidade ELSE -m.quantidade END) AS variacao,
                 (pg_catalog.array_agg(m.data_movimento ORDER BY m.id_movimento_estoque DESC))[1] AS ultimo
            FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx GROUP BY 1, 2) t
   WHERE s.codigo_empresa = t.codigo_empresa AND s.codigo_material = t.codigo_material;
END
$$;

-- A table the run has just grown or changed by a tenth or more (and at least a thousand rows) gets its
-- statistics now, inside the run, so that the next run (an undo reads it a slice at a time) plans for
-- what it holds: the server's own analyze comes up to a minute later. Only the owner may analyze:
-- called from the owner-rights functions below.
CREATE OR REPLACE FUNCTION vorta.analisar_se_mudou(p_tabela regclass, p_linhas bigint) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_linhas >= 1000
     AND p_linhas * 10 >= (SELECT greatest(c.reltuples, 0) FROM pg_catalog.pg_class c WHERE c.oid = p_tabela) THEN
    EXECUTE pg_catalog.format('ANALYZE %s', p_tabela);
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION vorta.esvaziar_lote() RETURNS void
LANGUAGE sql SET search_path = pg_catalog, pg_temp AS $$
  DELETE FROM vorta.lote_requisicao WHERE transacao = pg_catalog.pg_current_xact_id();
  DELETE FROM vorta.lote_item_requisicao WHERE transacao = pg_catalog.pg_current_xact_id();
  DELETE FROM vorta.lote_movimento_estoque WHERE transacao = pg_catalog.pg_current_xact_id();
  DELETE FROM vorta.lote_lancamento_contabil WHERE transacao = pg_catalog.pg_current_xact_id();
$$;

-- Processing: one requisition per line of the import, none of which has one yet, of the import's
-- company and the parameters' movement type; its one item of the line's quantity and value and its
-- plate's material, charged to the plate's vehicle, account and cost object; one exit movement per item
-- and one debit per requisition of its value. Then the rows are written and each line gets its number.
CREATE OR REPLACE FUNCTION vorta.gravar_processamento(p_importacao numeric) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET enable_seqscan = off SET jit = off
SET work_mem = '64MB' AS $$
DECLARE
  v_empresa numeric := vorta.importacao_a_gravar(p_importacao, 'I');
  v_tx xid8 := pg_catalog.pg_current_xact_id();
  v_tipo numeric := (SELECT p.codigo_tipo_movimentacao_req FROM vorta_fro.parametro_epta p ORDER BY p.id_parametro_epta LIMIT 1);
  v_motivo text;
  v_linhas bigint;
BEGIN
  -- The same fuelling on two lines of the import would be charged twice, whatever the batch holds: a
  -- fuelling is its company, branch and station with the trimmed identification, or without one its
  -- trimmed plate, date and time and trimmed receipt (a line with neither is no fuelling to compare).
  -- Lines are named by their number in the file, the order of their keys.
  SELECT pg_catalog.format('o abastecimento da linha %s repete o da linha %s; exclua as linhas repetidas antes de processar',
                           t.linha, t.primeira)
    INTO v_motivo
    FROM (SELECT n.linha,
                 pg_catalog.min(n.linha) OVER (PARTITION BY n.identificado, n.empresa, n.filial, n.posto, n.texto, n.data, n.cupom)
                   AS primeira
            FROM (SELECT pg_catalog.row_number() OVER (ORDER BY l.id_importacao_dados_epta_item) AS linha,
                         coalesce(pg_catalog.btrim(l.identificador_customizado), '') <> '' AS identificado,
                         CASE WHEN coalesce(pg_catalog.btrim(l.identificador_customizado), '') <> '' THEN l.codigo_empresa END AS empresa,
                         CASE WHEN coalesce(pg_catalog.btrim(l.identificador_customizado), '') <> '' THEN coalesce(l.codigo_filial, -1) END AS filial,
                         CASE WHEN coalesce(pg_catalog.btrim(l.identificador_customizado), '') <> '' THEN coalesce(l.numero_posto, -1) END AS posto,
                         coalesce(NULLIF(pg_catalog.btrim(l.identificador_customizado), ''), pg_catalog.btrim(l.identificacao_veiculo)) AS texto,
                         CASE WHEN coalesce(pg_catalog.btrim(l.identificador_customizado), '') = '' THEN l.data_abastecimento END AS data,
                         CASE WHEN coalesce(pg_catalog.btrim(l.identificador_customizado), '') = ''
                              THEN coalesce(pg_catalog.btrim(l.numero_cupom), '') END AS cupom
                    FROM vorta_fro.importacao_dados_epta_item l WHERE l.id_importacao_dados_epta = p_importacao) n
           WHERE coalesce(n.texto, '') <> '') t
   WHERE t.linha <> t.primeira
   ORDER BY t.linha LIMIT 1;
  PERFORM vorta.recusar_lote(p_importacao, 'do processamento', v_motivo);
  SELECT pg_catalog.format('a requisição %s/%s não corresponde a uma linha sem requisição desta importação, da empresa %s e do tipo de movimentação %s',
                           r.ano_requisicao, r.numero_requisicao, v_empresa, v_tipo)
    INTO v_motivo
    FROM vorta.lote_requisicao r
    LEFT JOIN vorta_fro.importacao_dados_epta_item l
      ON l.id_importacao_dados_epta_item = r.id_importacao_dados_epta_item AND l.id_importacao_dados_epta = p_importacao
   WHERE r.transacao = v_tx
     AND (l.id_importacao_dados_epta_item IS NULL OR coalesce(l.numero_requisicao, 0) <> 0
          OR r.codigo_empresa IS DISTINCT FROM v_empresa OR r.situacao IS DISTINCT FROM 'A'
          OR r.codigo_tipo_movimentacao IS DISTINCT FROM v_tipo)
   LIMIT 1;
  PERFORM vorta.recusar_lote(p_importacao, 'do processamento', v_motivo);
  IF (SELECT count(DISTINCT r.id_importacao_dados_epta_item) FROM vorta.lote_requisicao r WHERE r.transacao = v_tx)
     IS DISTINCT FROM (SELECT count(*) FROM vorta.lote_requisicao r WHERE r.transacao = v_tx)
     OR (SELECT count(*) FROM vorta.lote_requisicao r WHERE r.transacao = v_tx)
     IS DISTINCT FROM (SELECT count(*) FROM vorta_fro.importacao_dados_epta_item l WHERE l.id_importacao_dados_epta = p_importacao) THEN
    v_motivo := 'o lote não tem exatamente uma requisição para cada linha da importação';
  ELSIF EXISTS (SELECT i.ano_requisicao, i.numero_requisicao, i.quantidade, i.valor_total
                  FROM vorta.lote_item_requisicao i WHERE i.transacao = v_tx
                EXCEPT ALL
                SELECT r.ano_requisicao, r.numero_requisicao, l.quantidade,
                       coalesce(l.valor_total_abastecimento, pg_catalog.round(l.quantidade * coalesce(l.valor_unitario, 0), 2))
                  FROM vorta.lote_requisicao r
                  JOIN vorta_fro.importacao_dados_epta_item l ON l.id_importacao_dados_epta_item = r.id_importacao_dados_epta_item
                 WHERE r.transacao = v_tx AND l.quantidade > 0)
     OR (SELECT count(*) FROM vorta.lote_item_requisicao i WHERE i.transacao = v_tx)
        IS DISTINCT FROM (SELECT count(*) FROM vorta.lote_requisicao r WHERE r.transacao = v_tx) THEN
    v_motivo := 'os itens das requisições não têm a quantidade e o valor das linhas';
  -- The plates' parameters without blanks, worked out once: each line is then matched by hash, its plate
  -- without blanks as vorta_ora.replace gives it (which the server calls, not inlines, a line at a time).
  ELSIF EXISTS (WITH placas AS MATERIALIZED (
                  SELECT vorta_ora.replace(p.placa, ' ', '') AS placa, p.codigo_material, p.codigo_conta_contabil, p.codigo_objeto_custo,
                         CASE WHEN p.placa_para IS NULL THEN p.codigo_equipamento ELSE p.codigo_equipamento_para END AS codigo_equipamento
                    FROM vorta_fro.parametro_placa_epta p)
                SELECT 1 FROM vorta.lote_requisicao r
                  JOIN vorta.lote_item_requisicao i
                    ON i.transacao = v_tx AND i.ano_requisicao = r.ano_requisicao AND i.numero_requisicao = r.numero_requisicao
                  JOIN vorta_fro.importacao_dados_epta_item l ON l.id_importacao_dados_epta_item = r.id_importacao_dados_epta_item
                 WHERE r.transacao = v_tx
                   AND NOT EXISTS (SELECT 1 FROM placas p
                                    WHERE p.placa = NULLIF(pg_catalog.replace(l.identificacao_veiculo, ' ', ''), '')
                                      AND p.codigo_material = i.codigo_material
                                      AND p.codigo_conta_contabil IS NOT DISTINCT FROM r.codigo_conta_contabil
                                      AND p.codigo_objeto_custo IS NOT DISTINCT FROM r.codigo_objeto_custo
                                      AND p.codigo_equipamento IS NOT DISTINCT FROM r.codigo_equipamento)) THEN
    v_motivo := 'uma requisição não tem o material, a conta, o objeto de custo ou o veículo da placa da sua linha';
  ELSIF EXISTS (SELECT m.ano_requisicao, m.numero_requisicao, m.codigo_empresa, m.codigo_material, m.entrada_saida,
                       m.quantidade, m.valor_total, m.codigo_tipo_movimentacao
                  FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx
                EXCEPT ALL
                SELECT r.ano_requisicao, r.numero_requisicao, r.codigo_empresa, i.codigo_material, 'S',
                       i.quantidade, i.valor_total, r.codigo_tipo_movimentacao
                  FROM vorta.lote_requisicao r
                  JOIN vorta.lote_item_requisicao i
                    ON i.transacao = v_tx AND i.ano_requisicao = r.ano_requisicao AND i.numero_requisicao = r.numero_requisicao
                 WHERE r.transacao = v_tx)
     OR (SELECT count(*) FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx)
        IS DISTINCT FROM (SELECT count(*) FROM vorta.lote_item_requisicao i WHERE i.transacao = v_tx) THEN
    v_motivo := 'os movimentos de estoque não são a saída de cada item das requisições';
  ELSIF EXISTS (SELECT e.ano_requisicao, e.numero_requisicao, e.codigo_empresa, e.codigo_conta_contabil, e.codigo_objeto_custo,
                       e.debito_credito, e.valor, e.id_lancamento_estornado
                  FROM vorta.lote_lancamento_contabil e WHERE e.transacao = v_tx
                EXCEPT ALL
                SELECT r.ano_requisicao, r.numero_requisicao, r.codigo_empresa, r.codigo_conta_contabil, r.codigo_objeto_custo,
                       'D', i.valor_total, NULL::numeric
                  FROM vorta.lote_requisicao r
                  JOIN vorta.lote_item_requisicao i
                    ON i.transacao = v_tx AND i.ano_requisicao = r.ano_requisicao AND i.numero_requisicao = r.numero_requisicao
                 WHERE r.transacao = v_tx)
     OR (SELECT count(*) FROM vorta.lote_lancamento_contabil e WHERE e.transacao = v_tx)
        IS DISTINCT FROM (SELECT count(*) FROM vorta.lote_requisicao r WHERE r.transacao = v_tx) THEN
    v_motivo := 'os lançamentos contábeis não são o débito do valor de cada requisição na sua conta';
  END IF;
  PERFORM vorta.recusar_lote(p_importacao, 'do processamento', v_motivo);

  INSERT INTO vorta_mat.requisicao (%1) SELECT %1 FROM vorta.lote_requisicao WHERE transacao = v_tx;
  GET DIAGNOSTICS v_linhas = ROW_COUNT;
  INSERT INTO vorta_mat.item_requisicao (%2) SELECT %2 FROM vorta.lote_item_requisicao WHERE transacao = v_tx;
  PERFORM vorta.mover_estoque_do_lote();
  INSERT INTO vorta_fis.lancamento_contabil (%4) SELECT %4 FROM vorta.lote_lancamento_contabil WHERE transacao = v_tx;
  UPDATE vorta_fro.importacao_dados_epta_item l
     SET ano_requisicao = r.ano_requisicao, numero_requisicao = r.numero_requisicao
    FROM vorta.lote_requisicao r
   WHERE r.transacao = v_tx AND l.id_importacao_dados_epta_item = r.id_importacao_dados_epta_item;
  PERFORM vorta.esvaziar_lote();
  -- What an undo of the import reads (its lines, their requisitions, items and entries), in one order,
  -- after every other lock the run takes.
  PERFORM vorta.analisar_se_mudou(t, v_linhas)
     FROM pg_catalog.unnest(ARRAY['vorta_mat.requisicao', 'vorta_mat.item_requisicao', 'vorta_fis.lancamento_contabil',
                                  'vorta_fro.importacao_dados_epta_item']::regclass[]) t;
END
$$;

-- Undo: the entry movement of each item of the active requisitions of the import's lines, and the
-- opposite of each of their ledger entries not yet reversed. Then the rows are written, the
-- requisitions cancelled and the lines let go of them.
CREATE OR REPLACE FUNCTION vorta.gravar_desfazimento(p_importacao numeric, p_usuario text, p_data timestamp)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET enable_seqscan = off SET jit = off
SET work_mem = '64MB' AS $$
DECLARE
  v_empresa numeric := vorta.importacao_a_gravar(p_importacao, 'R');
  v_tx xid8 := pg_catalog.pg_current_xact_id();
  v_motivo text;
BEGIN
  IF EXISTS (SELECT 1 FROM vorta_fro.importacao_dados_epta_item l
              WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0
                AND NOT EXISTS (SELECT 1 FROM vorta_mat.requisicao r
                                 WHERE r.ano_requisicao = l.ano_requisicao AND r.numero_requisicao = l.numero_requisicao
                                   AND r.situacao = 'A')) THEN
    v_motivo := 'há linhas cuja requisição não está ativa';
  ELSIF EXISTS (SELECT m.ano_requisicao, m.numero_requisicao, m.codigo_empresa, m.codigo_material, m.entrada_saida,
                       m.quantidade, m.valor_total, m.codigo_tipo_movimentacao
                  FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx
                EXCEPT ALL
                SELECT r.ano_requisicao, r.numero_requisicao, r.codigo_empresa, i.codigo_material, 'E',
                       i.quantidade, coalesce(i.valor_total, 0), r.codigo_tipo_movimentacao
                  FROM vorta_fro.importacao_dados_epta_item l
                  JOIN vorta_mat.requisicao r
                    ON r.ano_requisicao = l.ano_requisicao AND r.numero_requisicao = l.numero_requisicao AND r.situacao = 'A'
                  JOIN vorta_mat.item_requisicao i
                    ON i.ano_requisicao = r.ano_requisicao AND i.numero_requisicao = r.numero_requisicao
                 WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0)
     OR (SELECT count(*) FROM vorta.lote_movimento_estoque m WHERE m.transacao = v_tx)
        IS DISTINCT FROM (SELECT count(*)
                            FROM vorta_fro.importacao_dados_epta_item l
                            JOIN vorta_mat.requisicao r
                              ON r.ano_requisicao = l.ano_requisicao AND r.numero_requisicao = l.numero_requisicao AND r.situacao = 'A'
                            JOIN vorta_mat.item_requisicao i
                              ON i.ano_requisicao = r.ano_requisicao AND i.numero_requisicao = r.numero_requisicao
                           WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0) THEN
    v_motivo := 'os movimentos de estoque não são a volta de cada item das requisições das linhas';
  ELSIF EXISTS (SELECT e.id_lancamento_estornado, e.ano_requisicao, e.numero_requisicao, e.codigo_empresa, e.codigo_conta_contabil,
                       e.codigo_objeto_custo, e.debito_credito, e.valor
                  FROM vorta.lote_lancamento_contabil e WHERE e.transacao = v_tx
                EXCEPT ALL
                SELECT o.id_lancamento_contabil, o.ano_requisicao, o.numero_requisicao, v_empresa, o.codigo_conta_contabil,
                       o.codigo_objeto_custo, CASE o.debito_credito WHEN 'D' THEN 'C' ELSE 'D' END, o.valor
                  FROM vorta_fro.importacao_dados_epta_item l
                  JOIN vorta_fis.lancamento_contabil o
                    ON o.ano_requisicao = l.ano_requisicao AND o.numero_requisicao = l.numero_requisicao
                 WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0
                   AND o.id_lancamento_estornado IS NULL
                   AND NOT EXISTS (SELECT 1 FROM vorta_fis.lancamento_contabil x WHERE x.id_lancamento_estornado = o.id_lancamento_contabil))
     OR (SELECT count(*) FROM vorta.lote_lancamento_contabil e WHERE e.transacao = v_tx)
        IS DISTINCT FROM (SELECT count(*)
                            FROM vorta_fro.importacao_dados_epta_item l
                            JOIN vorta_fis.lancamento_contabil o
                              ON o.ano_requisicao = l.ano_requisicao AND o.numero_requisicao = l.numero_requisicao
                           WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0
                             AND o.id_lancamento_estornado IS NULL
                             AND NOT EXISTS (SELECT 1 FROM vorta_fis.lancamento_contabil x
                                              WHERE x.id_lancamento_estornado = o.id_lancamento_contabil)) THEN
    v_motivo := 'os lançamentos contábeis não são o estorno de cada lançamento das requisições das linhas';
  ELSIF EXISTS (SELECT 1 FROM vorta.lote_requisicao r WHERE r.transacao = v_tx)
     OR EXISTS (SELECT 1 FROM vorta.lote_item_requisicao i WHERE i.transacao = v_tx) THEN
    v_motivo := 'um desfazimento não cria requisições';
  END IF;
  PERFORM vorta.recusar_lote(p_importacao, 'do desfazimento', v_motivo);

  PERFORM vorta.mover_estoque_do_lote();
  INSERT INTO vorta_fis.lancamento_contabil (%4) SELECT %4 FROM vorta.lote_lancamento_contabil WHERE transacao = v_tx;
  UPDATE vorta_mat.requisicao r SET situacao = 'C', usuario_cancelamento = p_usuario, data_cancelamento = p_data
    FROM vorta_fro.importacao_dados_epta_item l
   WHERE l.id_importacao_dados_epta = p_importacao AND l.numero_requisicao <> 0
     AND r.ano_requisicao = l.ano_requisicao AND r.numero_requisicao = l.numero_requisicao;
  UPDATE vorta_fro.importacao_dados_epta_item SET ano_requisicao = NULL, numero_requisicao = NULL
   WHERE id_importacao_dados_epta = p_importacao AND numero_requisicao <> 0;
  PERFORM vorta.esvaziar_lote();
END
$$;

-- A line's requisition changes only through the functions above.
CREATE OR REPLACE FUNCTION vorta.requisicao_da_linha() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT vorta.com_direitos_do_dono() THEN
    RAISE EXCEPTION 'ORA-01031: privilégios insuficientes: o ano e o número da requisição de uma linha EPTA só mudam pelo processamento e pelo desfazimento da importação'
          USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

-- An import's situation follows its lines.
CREATE OR REPLACE FUNCTION vorta.situacao_da_importacao() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET enable_seqscan = off SET jit = off AS $$
DECLARE
  v_motivo text;
  v_antes text := CASE WHEN TG_OP = 'UPDATE' THEN OLD.situacao END;
BEGIN
  IF TG_OP = 'INSERT' THEN
    -- An administrator may bring in imports of every situation (the history of another system).
    IF NOT vorta.login_administrador() THEN
      v_motivo := 'uma importação nova começa Pendente ou Importada';
    END IF;
  ELSIF NEW.situacao = 'R' THEN
    IF EXISTS (SELECT 1 FROM vorta_fro.importacao_dados_epta_item l
                WHERE l.id_importacao_dados_epta = NEW.id_importacao_dados_epta
                  AND NOT EXISTS (SELECT 1 FROM vorta_mat.requisicao r
                                   WHERE r.ano_requisicao = l.ano_requisicao AND r.numero_requisicao = l.numero_requisicao
                                     AND r.situacao = 'A' AND r.id_importacao_dados_epta_item = l.id_importacao_dados_epta_item)) THEN
      v_motivo := 'só fica Processada com uma requisição ativa em cada linha, pelo processamento';
    END IF;
  ELSIF EXISTS (SELECT 1 FROM vorta_fro.importacao_dados_epta_item l
                 WHERE l.id_importacao_dados_epta = NEW.id_importacao_dados_epta AND l.numero_requisicao <> 0) THEN
    v_motivo := 'suas linhas têm requisições; só o desfazimento as tira';
  ELSIF NEW.situacao = 'C' AND v_antes IS DISTINCT FROM 'R' THEN
    v_motivo := 'só uma importação Processada fica Cancelada, pelo desfazimento';
  END IF;
  IF v_motivo IS NOT NULL THEN
    RAISE EXCEPTION 'ORA-20014: A situação da importação EPTA % não pode passar %a %: %.', NEW.id_importacao_dados_epta,
                    CASE WHEN v_antes IS NULL THEN '' ELSE 'de ' || v_antes || ' ' END, NEW.situacao, v_motivo;
  END IF;
  RETURN NEW;
END
$$;

DROP TRIGGER IF EXISTS requisicao_da_linha ON vorta_fro.importacao_dados_epta_item;
DROP TRIGGER IF EXISTS requisicao_da_linha_nova ON vorta_fro.importacao_dados_epta_item;
-- Inside the owner-rights functions (current_user is the owner role) the check would only cost time.
CREATE TRIGGER requisicao_da_linha BEFORE UPDATE OF ano_requisicao, numero_requisicao ON vorta_fro.importacao_dados_epta_item
  FOR EACH ROW WHEN ((OLD.ano_requisicao IS DISTINCT FROM NEW.ano_requisicao OR OLD.numero_requisicao IS DISTINCT FROM NEW.numero_requisicao)
                     AND current_user <> %6)
  EXECUTE FUNCTION vorta.requisicao_da_linha();
CREATE TRIGGER requisicao_da_linha_nova BEFORE INSERT ON vorta_fro.importacao_dados_epta_item
  FOR EACH ROW WHEN (NEW.ano_requisicao IS NOT NULL OR NEW.numero_requisicao IS NOT NULL)
  EXECUTE FUNCTION vorta.requisicao_da_linha();
DROP TRIGGER IF EXISTS situacao_da_importacao ON vorta_fro.importacao_dados_epta;
DROP TRIGGER IF EXISTS situacao_da_importacao_nova ON vorta_fro.importacao_dados_epta;
CREATE TRIGGER situacao_da_importacao BEFORE UPDATE OF situacao ON vorta_fro.importacao_dados_epta
  FOR EACH ROW WHEN (OLD.situacao IS DISTINCT FROM NEW.situacao) EXECUTE FUNCTION vorta.situacao_da_importacao();
CREATE TRIGGER situacao_da_importacao_nova BEFORE INSERT ON vorta_fro.importacao_dados_epta
  FOR EACH ROW WHEN (NEW.situacao IS DISTINCT FROM 'P' AND NEW.situacao IS DISTINCT FROM 'I')
  EXECUTE FUNCTION vorta.situacao_da_importacao();
)SQL";

// Lists a table's columns in table order, for both sides of the functions' INSERT ... SELECT. The
// names have to be spelled out because a batch has one column more than its table, transacao, so a
// SELECT * would not fit. except is compared with the name as the catalog stores it, in lower case
// here, and an empty one leaves nothing out. The names are joined without quotes, so they must be
// plain lower-case identifiers.
QString columnsOf(db::Connection& conn, const QString& table, const QString& except = QString())
{
    QStringList columns;
    // The test on attnum drops system columns such as ctid, and attisdropped the columns removed
    // from the table, which the catalog still lists. A table that does not exist fails in the cast
    // to regclass instead of giving an empty list.
    for (const QVariantList& row : conn.queryNative(
             QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a WHERE a.attrelid = CAST(?1 AS regclass) "
                            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
             {table.toLower()}))
        if (row.front().toString() != except)
            columns << row.front().toString();
    return columns.join(QLatin1String(", "));
}

}   // namespace

// Tells whether writes go through the batches and functions. It looks at the engine alone, not at
// whether create() has run, so on PostgreSQL the objects must be installed before rows are sent to
// a batch. create(), applyProcessing() and applyUndo() do not ask it themselves: their SQL is
// PostgreSQL's, and the caller has to test first.
bool throughServer(db::Connection& conn)
{
    return conn.engineKind() == db::EngineKind::PostgreSQL;
}

// The name must be spelled as in kBatches, since the comparison is exact: "VORTA_MAT.REQUISICAO"
// gives "VORTA.LOTE_REQUISICAO", while "vorta_mat.requisicao" comes back unchanged, as does a
// table that has no batch. An insert into the batch should leave transacao out, so that the
// column's default fills in the current transaction's id; the functions do not see a row that
// carries another id.
QString target(db::Connection& conn, const QString& table)
{
    if (throughServer(conn))
        for (const Batch& b : kBatches)
            if (table == QLatin1String(b.table))
                return QString::fromLatin1(b.batch);
    return table;
}

// Needs the tables of vorta_mat, vorta_fis and vorta_fro in place, because the batches copy their
// columns and the triggers hang on them. It can be run again: tables and indexes are made where
// missing, functions replaced, triggers dropped and made anew. PostgreSQL sets limits to
// replacing: a changed parameter list makes a second function beside the old one, and a changed
// result type is refused, so both need a DROP in the script first. The functions' search_path
// holds none of our schemas, so each of our names in their bodies must keep its schema.
void create(db::Connection& conn)
{
    QString sql;
    // For the first entry the script gets vorta_mat.requisicao, vorta.lote_requisicao,
    // lote_requisicao_transacao and the key columns. The index name is cut after the dot because
    // CREATE INDEX accepts no schema there; the index goes into its table's schema. LIKE copies
    // the columns only when the batch is first made. A column added to a table later must be added
    // to its batch too, because columnsOf() reads the table and the functions select the same
    // names from the batch.
    for (const Batch& b : kBatches)
        sql += QString::fromUtf8(kBatchTable)
                   .arg(QString::fromLatin1(b.table).toLower(), QString::fromLatin1(b.batch).toLower(),
                        QString::fromLatin1(b.batch).section(QLatin1Char('.'), 1).toLower()
                            + QStringLiteral("_transacao"),
                        QLatin1String(b.key));
    // The batches come before the functions because PostgreSQL by default checks the body of a
    // LANGUAGE sql function when it is created, and vorta.esvaziar_lote names all four. Names in
    // the plpgsql bodies are resolved only when they run, so a misspelled table there shows up at
    // the first processing or undo, not here.
    conn.execScriptNative(sql);
    // The owner's name ends up in the WHEN clause of trigger requisicao_da_linha, which skips the
    // trigger function while the owner-rights functions update lines. If the name differed from
    // the role they run as, the trigger function would be called for each line that changes and
    // would decide through vorta.com_direitos_do_dono instead, at the cost of a catalog lookup per
    // line. The database's name is asked of the server, so it is that of the database this
    // connection is in.
    const QString owner = rights::roleNames(
                              conn.queryValueNative(QStringLiteral("SELECT pg_catalog.current_database()")).toString())
                              .owner;
    // saldo_anterior is left out because vorta.mover_estoque_do_lote does not copy the batch's
    // value but works it out under lock: the stored balance plus the signed sum of the batch's
    // earlier movements of that material, by id. With 100 in stock, exits of 30 and 50 and then an
    // entry of 10 get 100, 70 and 20, and the balance ends at 30. The movements must be inserted
    // before the balance is updated, since they start from the stored value: the other way round
    // the first would get 30.
    const QString movements = columnsOf(conn, QStringLiteral("vorta_mat.movimento_estoque"),
                                        QStringLiteral("saldo_anterior"));
    // The same columns for the SELECT side, placeholder %5. That SELECT joins the batch m with
    // estoque_material s, and both have codigo_empresa and codigo_material, which would be
    // ambiguous without a prefix. The order has to stay that of movements, as INSERT pairs the two
    // lists by position; saldo_anterior comes last on both sides.
    QString prefixed;
    // The separator must be the one columnsOf() joins with: "codigo_empresa, codigo_material"
    // becomes "m.codigo_empresa, m.codigo_material". With a different one the list would stay in
    // one piece and only its first name would get the prefix.
    for (const QString& c : movements.split(QLatin1String(", ")))
        prefixed += (prefixed.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("m.") + c;
    // fromUtf8 keeps the accents of the Portuguese messages. The six values go into one arg()
    // call, which replaces %1 to %6 in a single pass, so a percent sign inside a value is not
    // taken for a placeholder. The bare % of RAISE and the %s of format() pass through untouched
    // because no digit follows them; a message with a % directly before a digit would be mistaken
    // for one. The owner goes in as a string literal, with its quotes doubled, since the trigger
    // compares it with current_user as text.
    conn.execScriptNative(QString::fromUtf8(kFunctions)
                              .arg(columnsOf(conn, QStringLiteral("vorta_mat.requisicao")),
                                   columnsOf(conn, QStringLiteral("vorta_mat.item_requisicao")), movements,
                                   columnsOf(conn, QStringLiteral("vorta_fis.lancamento_contabil")), prefixed,
                                   QLatin1Char('\'') + QString(owner).replace(QLatin1Char('\''), QLatin1String("''"))
                                       + QLatin1Char('\'')));
}

// Reads the balances a run starts from, keyed by material. On PostgreSQL vorta.bloquear_estoque
// first checks the login's right to process for the company, then locks the rows until the
// transaction ends, so no other session can change them before the apply call. Locking in material
// order makes two runs over the same materials wait for each other instead of deadlocking;
// vorta.mover_estoque_do_lote keeps that order within a company. A material without a balance row
// is missing from the map and is not locked: the caller must allow for that, and the functions
// later create the row at zero.
std::map<qint64, Decimal> lockStock(db::Connection& conn, qint64 company, const std::set<qint64>& materials,
                                    int quantityScale)
{
    QStringList keys;
    // The set gives each material once and in ascending order. The keys are integers written out
    // as digits, so they can stand in the SQL text or in an array literal without quoting.
    for (qint64 m : materials)
        keys << QString::number(m);
    // Asked once, so that the statement and its arguments come from the same branch: the first
    // takes two parameters, the second only one.
    const bool server = throughServer(conn);
    // The function is there because SELECT ... FOR UPDATE requires update rights on the table,
    // which it has from its owner and the login need not have. The second statement is a plain
    // read without a locking clause. In it the schema and table form one quoted identifier with
    // the dot inside, so the quotes must stay around the whole name.
    const QString sql = server
        ? QStringLiteral(
            "SELECT codigo_material, quantidade_saldo FROM vorta.bloquear_estoque(?1, CAST(?2 AS numeric[]))")
        : QStringLiteral("SELECT CODIGO_MATERIAL, QUANTIDADE_SALDO FROM \"VORTA_MAT.ESTOQUE_MATERIAL\" "
                         "WHERE CODIGO_EMPRESA = ?1 AND CODIGO_MATERIAL IN (%1) ORDER BY CODIGO_MATERIAL")
              .arg(keys.join(QLatin1String(", ")));
    // Materials 7 and 12 travel as one parameter, the array literal {7,12}, which the CAST turns
    // into numeric[]. An empty set gives {}, which matches no row, so nothing is locked. In the
    // second branch the keys are already in the text and only the company is bound.
    const QVariantList args = server ? QVariantList{company, QStringLiteral("{%1}").arg(keys.join(QLatin1Char(',')))}
                                     : QVariantList{company};
    std::map<qint64, Decimal> balances;
    // Where fromVariant() gives no value the balance counts as zero at the requested scale, so
    // callers can calculate with each entry without testing it. A zero in the map therefore does
    // not prove that zero was stored.
    for (const QVariantList& row : conn.queryNative(sql, args))
        balances.emplace(row[0].toLongLong(),
                         Decimal::fromVariant(row[1], quantityScale).value_or(Decimal::fromUnits(0, quantityScale)));
    return balances;
}

// Call it once the batches are filled, in the same transaction, with the import still in situation
// 'I'. vorta.importacao_a_gravar locks the import's header first, so a second run on the same
// import waits and then meets the situation the first one left. The function does not set the
// situation. A change to 'R' has to come afterwards, because the trigger accepts it only when each
// line has an active requisition that points back at the line. A refusal is raised as an error,
// which undoes whatever the function had written.
void applyProcessing(db::Connection& conn, qint64 importId)
{
    // The function compares batch and lines by EXCEPT ALL and by row count, and needs both. Batch
    // rows a, a against expected a, b leave one a over although the counts agree; a lone a leaves
    // nothing over, and only the count shows that b is missing. An item's value is the line's
    // total or, without one, quantity times unit price to two decimals: 10.5 at 5.999 is 62.9895,
    // so 62.99. A line whose quantity is not above zero yields no expected item, so it stops the
    // whole import. So does an exit larger than the running balance before it.
    conn.queryNative(QStringLiteral("SELECT vorta.gravar_processamento(?1)"), {importId});
}

// The way back for an import in situation 'R', with the same need to fill the batches and call it
// in one transaction. Lines without a requisition number, null or 0, are passed over, but one line
// whose requisition is not active stops the whole undo, as does a requisition or item in the
// batch. The situation must still be 'R' during the call and may become 'C' only after it: the
// trigger refuses 'C' while a line has a requisition number, and accepts it only coming from 'R'.
void applyUndo(db::Connection& conn, qint64 importId, double when)
{
    // The user name and when are stored on the cancelled requisitions. For each ledger entry the
    // batch must hold the opposite one, naming the original in id_lancamento_estornado: a debit of
    // 62.99 with id 8 needs a credit of 62.99 that names 8. Entries that are reversals themselves,
    // or already have one, are not expected, so nothing is reversed twice. The requisitions are
    // cancelled before the lines let go of them, because the cancelling finds them by the year and
    // number on the lines; in the reverse order it would match none.
    conn.queryNative(QStringLiteral("SELECT vorta.gravar_desfazimento(?1, ?2, ?3)"), {importId, conn.userName(), when});
}

}   // namespace vorta::server::stockwrites
