-- Oracle's built-in functions and date arithmetic for the PostgreSQL engine, in schema vorta_ora.
--
-- The translator calls every built-in schema-qualified (vorta_ora.nvl(...)) and runs sessions with
-- search_path = vorta_ora, pg_catalog, public, so the date operators below take the place of
-- pg_catalog's. Results follow the embedded engine's functions (src/platform/db/sqlfunctions.cpp):
-- an empty text is NULL, a number prints without the trailing zeros of its scale, a date is a
-- timestamp and date arithmetic counts in days.
--
-- Re-runnable: every object is created with IF NOT EXISTS or OR REPLACE; nothing needs a superuser.

CREATE SCHEMA IF NOT EXISTS vorta_ora;

-- ---------------------------------------------------------------------------------------------------
-- Errors and text of values

-- Raises an Oracle-worded error ('ORA-nnnnn: text'); typed so that it can stand in any expression.
CREATE OR REPLACE FUNCTION vorta_ora.raise_error(message text, result anyelement)
RETURNS anyelement LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RAISE EXCEPTION USING MESSAGE = message, ERRCODE = 'P0001';
    RETURN result;
END $$;

-- A whole-number argument (a position, a length, a count), the fraction dropped; one that is not a
-- number or does not fit 32 bits is out of range (ORA-01428), as in the embedded engine.
CREATE OR REPLACE FUNCTION vorta_ora.whole_argument(x double precision) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    IF NOT pg_catalog.abs(pg_catalog.trunc(x)) <= 2147483647 THEN  -- NaN too
        RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', pg_catalog.trunc(x);
    END IF;
    RETURN pg_catalog.trunc(x)::bigint;
END $$;

-- A date Oracle holds (1 January 4712 BC to 31 December 9999); any other is ORA-01841.
CREATE OR REPLACE FUNCTION vorta_ora.checked_date(d timestamp) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF d < '4712-01-01 00:00:00 BC'::timestamp OR d >= '10000-01-01 00:00:00'::timestamp THEN
        RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
    END IF;
    RETURN d;
END $$;

-- A value as Oracle turns it into text: NULL stays NULL, '' is NULL, numbers without trailing
-- zeros, a date in the session's date format (DD/MM/YYYY).
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NULLIF(x, '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.trim_scale(x)::text $$;
-- A double: whole values below 1e15 as integers, others with 15 significant digits (the cast to
-- numeric keeps 15).
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN x = pg_catalog.floor(x) AND pg_catalog.abs(x) < 1e15 THEN x::bigint::text
                ELSE pg_catalog.trim_scale(x::numeric)::text END $$;
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE OR REPLACE FUNCTION vorta_ora.as_text(x timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.to_char(x, 'DD/MM/YYYY') $$;

-- A date as the session shows it; a text passes through.
-- The session's format comes from the client (vorta.date_format, a mask of to_char).
CREATE OR REPLACE FUNCTION vorta_ora.ora_date_text(x timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT pg_catalog.to_char(x, coalesce(NULLIF(pg_catalog.current_setting('vorta.date_format', true), ''), 'DD/MM/YYYY')) $$;
CREATE OR REPLACE FUNCTION vorta_ora.ora_date_text(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NULLIF(x, '') $$;

-- An operand of Oracle's ||: NULL is the empty text.
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(x, '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(vorta_ora.as_text(x), '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(vorta_ora.as_text(x), '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(x::text, '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(x::text, '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.ifnull_text(x timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(pg_catalog.to_char(x, 'DD/MM/YYYY'), '') $$;

-- The row count of a ROWNUM bound: the whole part, never negative, NULL letting no row through.
CREATE OR REPLACE FUNCTION vorta_ora.limit_count(x numeric) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(greatest(pg_catalog.trunc(x), 0)::bigint, 0) $$;
CREATE OR REPLACE FUNCTION vorta_ora.limit_count(x double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(greatest(pg_catalog.trunc(x), 0)::bigint, 0) $$;
CREATE OR REPLACE FUNCTION vorta_ora.limit_count(x bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(greatest(x, 0), 0) $$;
CREATE OR REPLACE FUNCTION vorta_ora.limit_count(x integer) RETURNS bigint
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(greatest(x, 0), 0)::bigint $$;

-- ---------------------------------------------------------------------------------------------------
-- Numbers

-- TO_NUMBER: the text trimmed, as a number; anything else is ORA-01722.
CREATE OR REPLACE FUNCTION vorta_ora.to_number(x text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    t text := pg_catalog.btrim(x, E' \t\n\r\f\v');
BEGIN
    IF x IS NULL OR x = '' THEN
        RETURN NULL;
    END IF;
    IF t !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number';
    END IF;
    RETURN t::numeric;
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_number(x numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_number(x double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;

-- TRUNC of a number to a count of decimals (none when not given); beyond 400 places either way the
-- number is kept (it has no more) or is 0.
CREATE OR REPLACE FUNCTION vorta_ora.trunc(x numeric, digits double precision DEFAULT 0) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pg_catalog.trunc(x, LEAST(GREATEST(coalesce(vorta_ora.whole_argument(digits), 0), -400), 400)::integer) $$;
CREATE OR REPLACE FUNCTION vorta_ora.trunc(x double precision, digits double precision DEFAULT 0) RETURNS double precision
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    places integer := LEAST(GREATEST(coalesce(vorta_ora.whole_argument(digits), 0), -300), 300);
BEGIN
    IF x IS NULL THEN
        RETURN NULL;
    END IF;
    -- without overflowing a double: a number too large to have such places is kept, one smaller than
    -- the unit it is cut to is 0
    IF places > 0 AND pg_catalog.abs(x) >= 10::double precision ^ (300 - places) THEN
        RETURN x;
    END IF;
    IF places < 0 AND pg_catalog.abs(x) < 10::double precision ^ (-places) THEN
        RETURN 0;
    END IF;
    RETURN pg_catalog.trunc(x * 10::double precision ^ places) / 10::double precision ^ places;
END $$;
-- A text is a number there (a bound parameter sent as text).
CREATE OR REPLACE FUNCTION vorta_ora.trunc(x text) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.trunc(vorta_ora.to_number(x)) $$;

-- ---------------------------------------------------------------------------------------------------
-- NVL, NVL2, DECODE, GREATEST, LEAST

CREATE OR REPLACE FUNCTION vorta_ora.nvl(x text, y text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(NULLIF(x, ''), NULLIF(y, '')) $$;
CREATE OR REPLACE FUNCTION vorta_ora.nvl(x anycompatible, y anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT coalesce(x, y) $$;

-- ROWID: a row's address as a text.
CREATE OR REPLACE FUNCTION vorta_ora.rowid(t tid) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT t::text $$;

CREATE OR REPLACE FUNCTION vorta_ora.nvl2(x text, y anycompatible, z anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN NULLIF(x, '') IS NULL THEN z ELSE y END $$;
CREATE OR REPLACE FUNCTION vorta_ora.nvl2(x anyelement, y anycompatible, z anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN x IS NULL THEN z ELSE y END $$;

-- GREATEST and LEAST: NULL when any value is NULL (Oracle's rule); texts compared by code point.
CREATE OR REPLACE FUNCTION vorta_ora.greatest(VARIADIC x text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.unnest(x) v WHERE NULLIF(v, '') IS NULL) THEN NULL
                ELSE (SELECT max(v COLLATE "C") FROM pg_catalog.unnest(x) v) END $$;
CREATE OR REPLACE FUNCTION vorta_ora.least(VARIADIC x text[]) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_catalog.unnest(x) v WHERE NULLIF(v, '') IS NULL) THEN NULL
                ELSE (SELECT min(v COLLATE "C") FROM pg_catalog.unnest(x) v) END $$;
CREATE OR REPLACE FUNCTION vorta_ora.greatest(VARIADIC x anycompatiblearray) RETURNS anycompatible
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.array_position(x, NULL) IS NOT NULL THEN NULL
                ELSE (SELECT max(v) FROM pg_catalog.unnest(x) v) END $$;
CREATE OR REPLACE FUNCTION vorta_ora.least(VARIADIC x anycompatiblearray) RETURNS anycompatible
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.array_position(x, NULL) IS NOT NULL THEN NULL
                ELSE (SELECT min(v) FROM pg_catalog.unnest(x) v) END $$;

-- DECODE(expr, search1, result1, ..., [default]): the first search equal to expr gives its result,
-- NULL matching NULL; no match gives the default or NULL. One overload per argument count (3 to 21),
-- for texts (an empty text being NULL) and for any other type.
DO $gen$
DECLARE
    n integer;
    pairs integer;
    has_default boolean;
    kind text;
    args text;
    body text;
    i integer;
    e text;
BEGIN
    FOR n IN 3..21 LOOP
        pairs := (n - 1) / 2;
        has_default := (n - 1) % 2 = 1;
        FOREACH kind IN ARRAY ARRAY['text', 'numeric', 'double precision', 'anyelement'] LOOP
            args := 'e ' || kind;
            body := 'CASE';
            e := CASE kind WHEN 'text' THEN 'NULLIF(e, '''')' ELSE 'e' END;
            FOR i IN 1..pairs LOOP
                args := args || format(', s%s %s, r%s anycompatible', i, kind, i);
                body := body || format(' WHEN %s IS NOT DISTINCT FROM %s THEN r%s', e,
                                       CASE kind WHEN 'text' THEN format('NULLIF(s%s, '''')', i) ELSE 's' || i END, i);
            END LOOP;
            IF has_default THEN
                args := args || ', d anycompatible';
                body := body || ' ELSE d';
            END IF;
            body := body || ' END';
            EXECUTE format('CREATE OR REPLACE FUNCTION vorta_ora.decode(%s) RETURNS anycompatible '
                           'LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $body$ SELECT %s $body$', args, body);
        END LOOP;
    END LOOP;
END $gen$;

-- DECODE with fewer than three arguments has nothing to choose from: ORA-00938, as in the embedded engine.
CREATE OR REPLACE FUNCTION vorta_ora.decode() RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.raise_error('ORA-00938: not enough arguments for function', NULL::text) $$;
CREATE OR REPLACE FUNCTION vorta_ora.decode(e text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.decode() $$;
CREATE OR REPLACE FUNCTION vorta_ora.decode(e anyelement) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.decode() $$;
CREATE OR REPLACE FUNCTION vorta_ora.decode(e text, s text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.decode() $$;
CREATE OR REPLACE FUNCTION vorta_ora.decode(e anyelement, s anycompatible) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.decode() $$;

-- ---------------------------------------------------------------------------------------------------
-- Texts

CREATE OR REPLACE FUNCTION vorta_ora.upper(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NULLIF(pg_catalog.upper(x COLLATE "und-x-icu"), '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.lower(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NULLIF(pg_catalog.lower(x COLLATE "und-x-icu"), '') $$;

-- LPAD/RPAD: the text cut or filled to n characters with the pad repeated (a blank when not given);
-- n <= 0 or an empty pad gives NULL. A built text holds at most 32767 characters (PL/SQL's VARCHAR2):
-- a longer one is ORA-06502, as in the embedded engine.
CREATE OR REPLACE FUNCTION vorta_ora.pad_length(n double precision) RETURNS integer
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF n = 'NaN'::double precision THEN
        RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', n;
    END IF;
    IF pg_catalog.trunc(n) > 32767 THEN
        RAISE EXCEPTION 'ORA-06502: PL/SQL: numeric or value error: character string buffer too small';
    END IF;
    RETURN GREATEST(pg_catalog.trunc(n), 0)::integer;
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.lpad(x text, n double precision, pad text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN NULLIF(x, '') IS NULL OR n IS NULL OR pg_catalog.trunc(n) <= 0 OR NULLIF(pad, '') IS NULL THEN NULL
                ELSE pg_catalog.lpad(x, vorta_ora.pad_length(n), pad) END $$;
CREATE OR REPLACE FUNCTION vorta_ora.rpad(x text, n double precision, pad text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN NULLIF(x, '') IS NULL OR n IS NULL OR pg_catalog.trunc(n) <= 0 OR NULLIF(pad, '') IS NULL THEN NULL
                ELSE pg_catalog.rpad(x, vorta_ora.pad_length(n), pad) END $$;

-- SUBSTR: start 0 is 1, a negative start counts from the end; a start outside the text or a length
-- below 1 gives NULL.
CREATE OR REPLACE FUNCTION vorta_ora.substr(x text, start double precision, len double precision)
RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    size integer := pg_catalog.length(x);
    pos bigint;
    count bigint;
BEGIN
    IF x IS NULL OR x = '' OR start IS NULL OR len IS NULL THEN
        RETURN NULL;
    END IF;
    pos := vorta_ora.whole_argument(start);
    IF pos = 0 THEN
        pos := 1;
    ELSIF pos < 0 THEN
        pos := size + pos + 1;
    END IF;
    IF pos < 1 OR pos > size THEN
        RETURN NULL;
    END IF;
    count := vorta_ora.whole_argument(len);
    IF count < 1 THEN
        RETURN NULL;
    END IF;
    RETURN NULLIF(pg_catalog.substr(x, pos::integer, least(count, size)::integer), '');
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.substr(x text, start double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.substr(x, start, pg_catalog.length(x)) $$;

-- INSTR(text, search [, position [, occurrence]]): a negative position counts from the end and
-- searches backwards; occurrences may overlap.
CREATE OR REPLACE FUNCTION vorta_ora.instr(x text, search text, start_at double precision DEFAULT 1,
                                           nth double precision DEFAULT 1)
RETURNS integer LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    size integer := pg_catalog.length(x);
    slen integer := pg_catalog.length(search);
    pos bigint;
    occ bigint;
    at bigint;
    step integer;
    found bigint := 0;
BEGIN
    IF NULLIF(x, '') IS NULL OR NULLIF(search, '') IS NULL OR start_at IS NULL OR nth IS NULL THEN
        RETURN NULL;
    END IF;
    pos := vorta_ora.whole_argument(start_at);
    occ := vorta_ora.whole_argument(nth);
    IF occ < 1 THEN
        RAISE EXCEPTION 'ORA-01428: argument ''%'' is out of range', occ;
    END IF;
    IF pos = 0 OR pg_catalog.abs(pos) > size THEN
        RETURN 0;
    END IF;
    -- forwards from the position, or backwards from the last start that still fits
    step := CASE WHEN pos > 0 THEN 1 ELSE -1 END;
    at := CASE WHEN pos > 0 THEN pos ELSE LEAST(size + pos + 1, size - slen + 1) END;
    WHILE at >= 1 AND at + slen - 1 <= size LOOP
        IF pg_catalog.substr(x, at::integer, slen) = search THEN
            found := found + 1;
            IF found = occ THEN
                RETURN at;
            END IF;
        END IF;
        at := at + step;
    END LOOP;
    RETURN 0;
END $$;

-- REPLACE: a NULL or empty search leaves the text; a NULL replacement removes the searched text. A
-- result longer than the text and than a built text may be (32767) is ORA-06502, told before it is
-- built from the count of what is replaced.
CREATE OR REPLACE FUNCTION vorta_ora.replace(x text, search text, replacement text DEFAULT NULL) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN NULLIF(search, '') IS NULL THEN NULLIF(x, '')
                WHEN pg_catalog.length(replacement) > pg_catalog.length(search)
                     AND pg_catalog.length(x)::bigint
                         + (pg_catalog.length(x) - pg_catalog.length(pg_catalog.replace(x, search, ''))) / pg_catalog.length(search)
                           * (pg_catalog.length(replacement) - pg_catalog.length(search))::bigint
                         > GREATEST(32767, pg_catalog.length(x))
                THEN vorta_ora.raise_error('ORA-06502: PL/SQL: numeric or value error: character string buffer too small', NULL::text)
                ELSE NULLIF(pg_catalog.replace(x, search, coalesce(replacement, '')), '') END $$;

-- The text functions take numbers and dates too, as Oracle turns them into text.
DO $gen$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['numeric', 'double precision', 'bigint', 'integer', 'timestamp'] LOOP
        EXECUTE format($f$
            CREATE OR REPLACE FUNCTION vorta_ora.upper(x %1$s) RETURNS text
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.upper(vorta_ora.as_text(x)) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.lower(x %1$s) RETURNS text
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.lower(vorta_ora.as_text(x)) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.lpad(x %1$s, n double precision, pad text DEFAULT ' ') RETURNS text
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.lpad(vorta_ora.as_text(x), n, pad) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.rpad(x %1$s, n double precision, pad text DEFAULT ' ') RETURNS text
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.rpad(vorta_ora.as_text(x), n, pad) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.substr(x %1$s, start double precision, len double precision)
            RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.substr(vorta_ora.as_text(x), start, len) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.substr(x %1$s, start double precision)
            RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.substr(vorta_ora.as_text(x), start) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.instr(x %1$s, search text, start_at double precision DEFAULT 1,
                                                       nth double precision DEFAULT 1)
            RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.instr(vorta_ora.as_text(x), search, start_at, nth) $b$;
            CREATE OR REPLACE FUNCTION vorta_ora.replace(x %1$s, search text, replacement text DEFAULT NULL) RETURNS text
            LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $b$ SELECT vorta_ora.replace(vorta_ora.as_text(x), search, replacement) $b$;
        $f$, t);
    END LOOP;
END $gen$;

-- ---------------------------------------------------------------------------------------------------
-- Dates

CREATE OR REPLACE FUNCTION vorta_ora.ora_sysdate() RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT LOCALTIMESTAMP(0) $$;

-- The session's user name as the client knows it (vorta.user), else the login.
CREATE OR REPLACE FUNCTION vorta_ora.ora_user() RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT coalesce(NULLIF(pg_catalog.current_setting('vorta.user', true), ''), pg_catalog.upper(session_user::text)) $$;

-- ADD_MONTHS: the same day n whole months on, the month's last day when the date is a last day or
-- the day does not exist there; the time is kept. A month outside Oracle's dates is ORA-01841.
CREATE OR REPLACE FUNCTION vorta_ora.add_months(d timestamp, n double precision) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    months bigint := vorta_ora.whole_argument(n);
    target bigint;
BEGIN
    IF d IS NULL OR n IS NULL THEN
        RETURN NULL;
    END IF;
    -- the month reached, as year * 12 + month - 1: past Oracle's years it is refused before the
    -- server's own dates overflow
    target := extract(year FROM d)::bigint * 12 + extract(month FROM d)::bigint - 1 + months;
    IF target < -4712 * 12 OR target > 9999 * 12 + 11 THEN
        RETURN vorta_ora.checked_date('infinity'::timestamp);
    END IF;
    RETURN vorta_ora.checked_date(
        pg_catalog.date_trunc('month', d) + pg_catalog.make_interval(months => months::integer)
        + pg_catalog.make_interval(days => LEAST(
              -- the month's last day when d is a last day, else d's day, at most the month's last day
              extract(day FROM pg_catalog.date_trunc('month', d)
                               + pg_catalog.make_interval(months => months::integer + 1) - interval '1 day')::integer,
              CASE WHEN extract(month FROM d + interval '1 day') <> extract(month FROM d) THEN 31
                   ELSE extract(day FROM d)::integer END) - 1)
        + (d OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', d)));
END $$;

CREATE OR REPLACE FUNCTION vorta_ora.last_day(d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT pg_catalog.date_trunc('month', d) + interval '1 month' - interval '1 day' + (d OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', d)) $$;

-- MONTHS_BETWEEN: whole months when both dates fall on the same day of the month or both on a last
-- day; otherwise the difference of days and times in months of 31 days.
CREATE OR REPLACE FUNCTION vorta_ora.months_between(x timestamp, y timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (extract(year FROM x) - extract(year FROM y)) * 12 + extract(month FROM x) - extract(month FROM y)
         + CASE WHEN extract(day FROM x) = extract(day FROM y)
                  OR (x::date = (pg_catalog.date_trunc('month', x) + interval '1 month' - interval '1 day')::date
                      AND y::date = (pg_catalog.date_trunc('month', y) + interval '1 month' - interval '1 day')::date)
                THEN 0
                ELSE (extract(day FROM x) + extract(epoch FROM x OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', x)) / 86400
                      - extract(day FROM y) - extract(epoch FROM y OPERATOR(pg_catalog.-) pg_catalog.date_trunc('day', y)) / 86400) / 31 END $$;

-- TRUNC of a date: to the month (MM, MONTH), the year (YYYY, YEAR, Y) or, for any other format or
-- none, the day.
CREATE OR REPLACE FUNCTION vorta_ora.trunc(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN pg_catalog.upper(fmt) IN ('MM', 'MONTH') THEN pg_catalog.date_trunc('month', d)
                WHEN pg_catalog.upper(fmt) IN ('YYYY', 'YEAR', 'Y') THEN pg_catalog.date_trunc('year', d)
                ELSE pg_catalog.date_trunc('day', d) END $$;
-- A date bound as text, with a format.
CREATE OR REPLACE FUNCTION vorta_ora.trunc(d text, fmt text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.trunc(NULLIF(d, '')::timestamp, fmt) $$;

-- The tokens of a date mask, longest first: the mask upper-cased, each token or single character.
CREATE OR REPLACE FUNCTION vorta_ora.mask_tokens(mask text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    m text := pg_catalog.upper(mask);
    tokens constant text[] := ARRAY['YYYY', 'HH24', 'HH12', 'RRRR', 'YY', 'RR', 'MM', 'DD', 'HH', 'MI', 'SS'];
    parts text[] := '{}';
    i integer := 1;
    t text;
    matched boolean;
BEGIN
    WHILE i <= pg_catalog.length(m) LOOP
        matched := false;
        FOREACH t IN ARRAY tokens LOOP
            IF pg_catalog.substr(m, i, pg_catalog.length(t)) = t THEN
                parts := parts || t;
                i := i + pg_catalog.length(t);
                matched := true;
                EXIT;
            END IF;
        END LOOP;
        IF NOT matched THEN
            -- a single character is a literal: marked with a leading '"'
            parts := parts || ('"' || pg_catalog.substr(m, i, 1));
            i := i + 1;
        END IF;
    END LOOP;
    RETURN parts;
END $$;

-- TO_DATE(text [, mask]): the masks DD MM YYYY RRRR YY RR HH24 HH12 HH MI SS; the default mask is
-- DD/MM/YYYY HH24:MI:SS. A text may end before the time part of its mask; a year not given is this
-- year's.
CREATE OR REPLACE FUNCTION vorta_ora.to_date(x text, mask text DEFAULT NULL) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    t text := pg_catalog.btrim(x, E' \t\n\r\f\v');
    parts text[];
    part text;
    i integer := 1;
    j integer;
    max_digits integer;
    v integer;
    yr integer := 0;
    mon integer := 1;
    dy integer := 1;
    hr integer := 0;
    mi integer := 0;
    sec integer := 0;
    have_year boolean := false;
BEGIN
    IF x IS NULL OR x = '' THEN
        RETURN NULL;
    END IF;
    parts := vorta_ora.mask_tokens(coalesce(NULLIF(mask, ''), 'DD/MM/YYYY HH24:MI:SS'));
    FOREACH part IN ARRAY parts LOOP
        IF pg_catalog.left(part, 1) = '"' THEN
            IF i <= pg_catalog.length(t) AND pg_catalog.substr(t, i, 1) !~ '^[[:alnum:]]$' THEN
                i := i + 1;
            ELSIF i <= pg_catalog.length(t) THEN
                RAISE EXCEPTION 'ORA-01861: literal does not match format string';
            END IF;
            CONTINUE;
        END IF;
        IF i > pg_catalog.length(t) THEN
            IF pg_catalog.left(part, 2) = 'HH' OR part IN ('MI', 'SS') THEN
                EXIT;
            END IF;
            RAISE EXCEPTION 'ORA-01861: literal does not match format string';
        END IF;
        max_digits := CASE WHEN part IN ('YYYY', 'RRRR') THEN 4 ELSE 2 END;
        j := i;
        WHILE j <= pg_catalog.length(t) AND j - i < max_digits AND pg_catalog.substr(t, j, 1) ~ '^[0-9]$' LOOP
            j := j + 1;
        END LOOP;
        IF j = i THEN
            RAISE EXCEPTION 'ORA-01858: a non-numeric character was found where a numeric was expected';
        END IF;
        v := pg_catalog.substr(t, i, j - i)::integer;
        i := j;
        CASE
            WHEN part = 'DD' THEN dy := v;
            WHEN part = 'MM' THEN mon := v;
            WHEN part IN ('YYYY', 'RRRR') THEN yr := v; have_year := true;
            WHEN part IN ('YY', 'RR') THEN yr := CASE WHEN v < 50 THEN 2000 + v ELSE 1900 + v END; have_year := true;
            WHEN pg_catalog.left(part, 2) = 'HH' THEN hr := v;
            WHEN part = 'MI' THEN mi := v;
            WHEN part = 'SS' THEN sec := v;
        END CASE;
    END LOOP;
    IF i <= pg_catalog.length(t) THEN
        RAISE EXCEPTION 'ORA-01830: date format picture ends before converting entire input string';
    END IF;
    IF NOT have_year THEN
        yr := extract(year FROM LOCALTIMESTAMP)::integer;
    END IF;
    IF mon < 1 OR mon > 12 THEN
        RAISE EXCEPTION 'ORA-01843: not a valid month';
    END IF;
    IF yr < 1 OR dy < 1 OR dy > extract(day FROM pg_catalog.make_date(yr, mon, 1) + interval '1 month' - interval '1 day') THEN
        RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
    END IF;
    IF hr > 23 OR mi > 59 OR sec > 59 THEN
        RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23';
    END IF;
    RETURN pg_catalog.make_timestamp(yr, mon, dy, hr, mi, sec);
END $$;
-- A date is already one.
CREATE OR REPLACE FUNCTION vorta_ora.to_date(x timestamp, mask text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;

-- TO_CHAR(date, mask): each token of the mask replaced by its two or four digits, other characters
-- kept (upper-cased).
CREATE OR REPLACE FUNCTION vorta_ora.to_char(d timestamp, mask text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    part text;
    out text := '';
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    IF NULLIF(mask, '') IS NULL THEN
        RETURN pg_catalog.to_char(d, 'DD/MM/YYYY');
    END IF;
    FOREACH part IN ARRAY vorta_ora.mask_tokens(mask) LOOP
        out := out || CASE
            WHEN pg_catalog.left(part, 1) = '"' THEN pg_catalog.substr(part, 2)
            WHEN part = 'DD' THEN pg_catalog.to_char(extract(day FROM d), 'FM00')
            WHEN part = 'MM' THEN pg_catalog.to_char(extract(month FROM d), 'FM00')
            WHEN part IN ('YYYY', 'RRRR') THEN pg_catalog.to_char(extract(year FROM d), 'FM0000')
            WHEN part IN ('YY', 'RR') THEN pg_catalog.to_char(extract(year FROM d)::integer % 100, 'FM00')
            WHEN part = 'HH24' THEN pg_catalog.to_char(extract(hour FROM d), 'FM00')
            WHEN pg_catalog.left(part, 2) = 'HH' THEN pg_catalog.to_char((extract(hour FROM d)::integer + 11) % 12 + 1, 'FM00')
            WHEN part = 'MI' THEN pg_catalog.to_char(extract(minute FROM d), 'FM00')
            WHEN part = 'SS' THEN pg_catalog.to_char(pg_catalog.trunc(extract(second FROM d)), 'FM00')
        END;
    END LOOP;
    RETURN NULLIF(out, '');
END $$;
-- TO_CHAR without a mask: a date in the session's date format, a number as Oracle prints it.
CREATE OR REPLACE FUNCTION vorta_ora.to_char(d timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.to_char(d, 'DD/MM/YYYY') $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT NULLIF(x, '') $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(x numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.as_text(x) $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(x double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.as_text(x) $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(x bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::text $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(x integer) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x::text $$;

-- ---------------------------------------------------------------------------------------------------
-- Sequences, named as Oracle names them ('SCHEMA.SEQ' is the sequence schema.seq)

CREATE OR REPLACE FUNCTION vorta_ora.ora_nextval(name text) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN pg_catalog.nextval(pg_catalog.lower(name)::regclass);
EXCEPTION
    WHEN undefined_table OR invalid_name OR invalid_schema_name OR wrong_object_type THEN
        RAISE EXCEPTION 'ORA-02289: sequence does not exist (%)', pg_catalog.upper(name);
END $$;

CREATE OR REPLACE FUNCTION vorta_ora.ora_currval(name text) RETURNS bigint
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    RETURN pg_catalog.currval(pg_catalog.lower(name)::regclass);
EXCEPTION
    WHEN object_not_in_prerequisite_state THEN
        RAISE EXCEPTION 'ORA-08002: sequence %.CURRVAL is not yet defined in this session', name;
    WHEN undefined_table OR invalid_name OR invalid_schema_name OR wrong_object_type THEN
        RAISE EXCEPTION 'ORA-02289: sequence does not exist (%)', pg_catalog.upper(name);
END $$;

-- ---------------------------------------------------------------------------------------------------
-- Date arithmetic in days: a date plus or minus a number of days (the fraction a fraction of a day,
-- rounded to the second) and the difference of two dates in days. With vorta_ora before pg_catalog
-- in the search path, timestamp - timestamp is this one, not pg_catalog's interval.
-- A sum outside Oracle's dates is ORA-01841, as ADD_MONTHS's is; one that the server's own timestamps
-- or intervals cannot hold either (NaN too) is told so before it is added (in PL/pgSQL: the planner
-- folds an SQL function's constant parts, such as a huge interval, even on a branch not taken).

CREATE OR REPLACE FUNCTION vorta_ora.date_plus_days(d timestamp, n numeric) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    IF d IS NULL OR n IS NULL THEN
        RETURN NULL;
    END IF;
    IF NOT extract(epoch FROM d) + n * 86400
           BETWEEN extract(epoch FROM '4712-01-01 00:00:00 BC'::timestamp) - 86400
               AND extract(epoch FROM '10000-01-01 00:00:00'::timestamp) + 86400 THEN
        RETURN vorta_ora.checked_date('infinity'::timestamp);
    END IF;
    RETURN vorta_ora.checked_date(
        (d + pg_catalog.round(n * 86400)::double precision * interval '1 second')::timestamp(0));
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.date_plus_days(d timestamp, n double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, n::numeric) $$;
CREATE OR REPLACE FUNCTION vorta_ora.date_plus_days(d timestamp, n text) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, vorta_ora.to_number(n)) $$;
CREATE OR REPLACE FUNCTION vorta_ora.days_plus_date(n numeric, d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, n) $$;
CREATE OR REPLACE FUNCTION vorta_ora.days_plus_date(n double precision, d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, n::numeric) $$;
CREATE OR REPLACE FUNCTION vorta_ora.days_plus_date(n text, d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, vorta_ora.to_number(n)) $$;
CREATE OR REPLACE FUNCTION vorta_ora.date_minus_days(d timestamp, n numeric) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, -n) $$;
CREATE OR REPLACE FUNCTION vorta_ora.date_minus_days(d timestamp, n double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.date_plus_days(d, -n::numeric) $$;
CREATE OR REPLACE FUNCTION vorta_ora.days_between(x timestamp, y timestamp) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT pg_catalog.trim_scale(extract(epoch FROM x OPERATOR(pg_catalog.-) y) / 86400) $$;

DO $gen$
DECLARE
    op record;
BEGIN
    FOR op IN
        SELECT * FROM (VALUES
            ('+', 'timestamp', 'numeric', 'date_plus_days'),
            ('+', 'timestamp', 'double precision', 'date_plus_days'),
            ('+', 'timestamp', 'text', 'date_plus_days'),
            ('+', 'numeric', 'timestamp', 'days_plus_date'),
            ('+', 'double precision', 'timestamp', 'days_plus_date'),
            ('+', 'text', 'timestamp', 'days_plus_date'),
            ('-', 'timestamp', 'numeric', 'date_minus_days'),
            ('-', 'timestamp', 'double precision', 'date_minus_days'),
            ('-', 'timestamp', 'timestamp', 'days_between')
        ) AS o(name, lefttype, righttype, fn)
    LOOP
        IF NOT EXISTS (
            SELECT 1 FROM pg_operator
            WHERE oprname = op.name AND oprnamespace = 'vorta_ora'::regnamespace
              AND oprleft = op.lefttype::regtype AND oprright = op.righttype::regtype) THEN
            EXECUTE format('CREATE OPERATOR vorta_ora.%s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = vorta_ora.%I)',
                           op.name, op.lefttype, op.righttype, op.fn);
        END IF;
    END LOOP;
END $gen$;

-- Oracle's one-row table, found through the session's search path as DUAL.
CREATE OR REPLACE VIEW vorta_ora.dual AS SELECT 'X'::varchar(1) AS dummy;
