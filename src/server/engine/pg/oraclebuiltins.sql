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

-- TO_NUMBER(text, mask): the digits as the mask places them: 9 and 0 a digit, G and D the session's
-- group and decimal characters (vorta.numeric_characters, decimal first, from the client), ',' and
-- '.' themselves, $ or L (R$) a currency symbol, FM, and the sign as S (either end), MI (a trailing
-- minus), PR (angle brackets) or, without them, a leading minus. As the embedded engine's.
CREATE OR REPLACE FUNCTION vorta_ora.to_number(x text, mask text) RETURNS numeric
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    chars text := coalesce(NULLIF(pg_catalog.current_setting('vorta.numeric_characters', true), ''), ',.');
    m text := pg_catalog.upper(pg_catalog.btrim(mask));
    t text := pg_catalog.btrim(x, E' \t\n\r\f\v');
    negative boolean := false;
    point integer;
    int_mask text;
    frac_mask text;
    dec_char text;
    at integer;
    int_text text;
    frac_text text;
    digits text := '';
    ti integer;
    mc text;
    group_char text;
BEGIN
    IF x IS NULL OR x = '' OR mask IS NULL OR mask = '' THEN
        RETURN NULL;
    END IF;
    IF pg_catalog.left(m, 2) = 'FM' THEN
        m := pg_catalog.substr(m, 3);
    END IF;
    IF pg_catalog.left(m, 1) = 'S' AND t <> '' THEN
        m := pg_catalog.substr(m, 2);
        IF pg_catalog.left(t, 1) NOT IN ('+', '-') THEN
            RAISE EXCEPTION 'ORA-01722: invalid number';
        END IF;
        negative := pg_catalog.left(t, 1) = '-';
        t := pg_catalog.substr(t, 2);
    ELSIF pg_catalog.right(m, 2) = 'MI' THEN
        m := pg_catalog.left(m, -2);
        IF pg_catalog.right(t, 1) = '-' THEN
            negative := true;
            t := pg_catalog.left(t, -1);
        END IF;
    ELSIF pg_catalog.right(m, 2) = 'PR' THEN
        m := pg_catalog.left(m, -2);
        IF pg_catalog.left(t, 1) = '<' AND pg_catalog.right(t, 1) = '>' THEN
            negative := true;
            t := pg_catalog.substr(t, 2, pg_catalog.length(t) - 2);
        END IF;
    ELSIF pg_catalog.right(m, 1) = 'S' AND t <> '' THEN
        m := pg_catalog.left(m, -1);
        IF pg_catalog.right(t, 1) NOT IN ('+', '-') THEN
            RAISE EXCEPTION 'ORA-01722: invalid number';
        END IF;
        negative := pg_catalog.right(t, 1) = '-';
        t := pg_catalog.left(t, -1);
    ELSIF pg_catalog.left(t, 1) = '-' THEN
        negative := true;
        t := pg_catalog.substr(t, 2);
    END IF;
    IF pg_catalog.strpos(m, '$') > 0 THEN
        m := pg_catalog.replace(m, '$', '');
        t := CASE WHEN pg_catalog.left(t, 1) = '$' THEN pg_catalog.substr(t, 2)
                  WHEN pg_catalog.right(t, 1) = '$' THEN pg_catalog.left(t, -1) ELSE t END;
    END IF;
    IF pg_catalog.strpos(m, 'L') > 0 THEN
        m := pg_catalog.replace(m, 'L', '');
        t := CASE WHEN pg_catalog.left(t, 2) = 'R$' THEN pg_catalog.substr(t, 3)
                  WHEN pg_catalog.right(t, 2) = 'R$' THEN pg_catalog.left(t, -2) ELSE t END;
    END IF;
    t := pg_catalog.btrim(t);
    point := GREATEST(pg_catalog.strpos(m, 'D'), pg_catalog.strpos(m, '.'));
    int_mask := CASE WHEN point = 0 THEN m ELSE pg_catalog.left(m, point - 1) END;
    frac_mask := CASE WHEN point = 0 THEN '' ELSE pg_catalog.substr(m, point + 1) END;
    IF int_mask !~ '^[90G,]*$' OR frac_mask !~ '^[90]*$' THEN
        RAISE EXCEPTION 'ORA-01481: invalid number format model';
    END IF;
    dec_char := CASE WHEN point = 0 THEN NULL WHEN pg_catalog.substr(m, point, 1) = 'D' THEN pg_catalog.left(chars, 1)
                     ELSE '.' END;
    at := CASE WHEN dec_char IS NULL THEN 0 ELSE pg_catalog.strpos(t, dec_char) END;
    int_text := CASE WHEN at = 0 THEN t ELSE pg_catalog.left(t, at - 1) END;
    frac_text := CASE WHEN at = 0 THEN '' ELSE pg_catalog.substr(t, at + 1) END;
    IF int_text = '' AND frac_text = '' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number';
    END IF;
    -- the whole part against the mask from the right
    ti := pg_catalog.length(int_text);
    FOR mi IN REVERSE pg_catalog.length(int_mask) .. 1 LOOP
        EXIT WHEN ti < 1;
        mc := pg_catalog.substr(int_mask, mi, 1);
        IF mc IN ('9', '0') THEN
            IF pg_catalog.substr(int_text, ti, 1) !~ '^[0-9]$' THEN
                RAISE EXCEPTION 'ORA-01722: invalid number';
            END IF;
            digits := pg_catalog.substr(int_text, ti, 1) || digits;
        ELSE
            group_char := CASE WHEN mc = 'G' THEN pg_catalog.substr(chars, 2, 1) ELSE ',' END;
            IF pg_catalog.substr(int_text, ti, 1) <> group_char THEN
                RAISE EXCEPTION 'ORA-01722: invalid number';
            END IF;
        END IF;
        ti := ti - 1;
    END LOOP;
    IF ti >= 1 OR pg_catalog.length(frac_text) > pg_catalog.length(frac_mask) OR frac_text !~ '^[0-9]*$' THEN
        RAISE EXCEPTION 'ORA-01722: invalid number';
    END IF;
    RETURN pg_catalog.trim_scale(('0' || digits || '.' || frac_text || '0')::numeric) * CASE WHEN negative THEN -1 ELSE 1 END;
END $$;

-- REMAINDER(n2, n1): n2 - n1 * N, N the whole number nearest n2 / n1 (the even one at a half); a zero
-- divisor is ORA-01476.
CREATE OR REPLACE FUNCTION vorta_ora.remainder(n2 numeric, n1 numeric) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    q numeric;
    n numeric;
BEGIN
    IF n2 IS NULL OR n1 IS NULL THEN
        RETURN NULL;
    END IF;
    IF n1 = 0 THEN
        RAISE EXCEPTION 'ORA-01476: divisor is equal to zero';
    END IF;
    q := n2 / n1;
    n := pg_catalog.round(q);
    IF pg_catalog.abs(q - pg_catalog.trunc(q)) = 0.5 THEN
        n := 2 * pg_catalog.round(q / 2);
    END IF;
    RETURN pg_catalog.trim_scale(n2 - n1 * n);
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.remainder(n2 double precision, n1 double precision) RETURNS numeric
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.remainder(n2::numeric, n1::numeric) $$;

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

-- The units TRUNC and ROUND take a date to, by their Oracle names; another is ORA-01821.
CREATE OR REPLACE FUNCTION vorta_ora.date_unit(fmt text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    RETURN CASE
        WHEN fmt IS NULL THEN 'day'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('SYYYY', 'YYYY', 'YEAR', 'SYEAR', 'YYY', 'YY', 'Y') THEN 'year'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('IYYY', 'IYY', 'IY', 'I') THEN 'isoyear'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) = 'Q' THEN 'quarter'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('MONTH', 'MON', 'MM', 'RM') THEN 'month'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) = 'WW' THEN 'yearweek'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) = 'IW' THEN 'isoweek'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) = 'W' THEN 'monthweek'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('DDD', 'DD', 'J') THEN 'day'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('DAY', 'DY', 'D') THEN 'weekstart'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) IN ('HH', 'HH12', 'HH24') THEN 'hour'
        WHEN pg_catalog.upper(pg_catalog.btrim(fmt)) = 'MI' THEN 'minute'
        ELSE vorta_ora.raise_error('ORA-01821: date format not recognized', NULL::text) END;
END $$;

-- The start of the unit a date falls in (weeks start on Sunday, as in Brazil; ISO weeks on Monday).
CREATE OR REPLACE FUNCTION vorta_ora.unit_start(d timestamp, unit text) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE unit
        WHEN 'year' THEN pg_catalog.date_trunc('year', d)
        WHEN 'isoyear' THEN pg_catalog.date_trunc('week', pg_catalog.make_date(extract(isoyear FROM d)::integer, 1, 4)::timestamp)
        WHEN 'quarter' THEN pg_catalog.date_trunc('quarter', d)
        WHEN 'month' THEN pg_catalog.date_trunc('month', d)
        WHEN 'yearweek' THEN pg_catalog.date_trunc('year', d) + ((extract(doy FROM d)::integer - 1) / 7 * 7) * interval '1 day'
        WHEN 'isoweek' THEN pg_catalog.date_trunc('week', d)
        WHEN 'monthweek' THEN pg_catalog.date_trunc('month', d) + ((extract(day FROM d)::integer - 1) / 7 * 7) * interval '1 day'
        WHEN 'weekstart' THEN pg_catalog.date_trunc('day', d) - extract(dow FROM d)::integer * interval '1 day'
        WHEN 'hour' THEN pg_catalog.date_trunc('hour', d)
        WHEN 'minute' THEN pg_catalog.date_trunc('minute', d)
        ELSE pg_catalog.date_trunc('day', d) END $$;

-- The start of the unit after the one that starts at s.
CREATE OR REPLACE FUNCTION vorta_ora.unit_next(s timestamp, unit text) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE unit
        WHEN 'year' THEN s + interval '1 year'
        WHEN 'isoyear' THEN pg_catalog.date_trunc('week', pg_catalog.make_date(extract(isoyear FROM s)::integer + 1, 1, 4)::timestamp)
        WHEN 'quarter' THEN s + interval '3 months'
        WHEN 'month' THEN s + interval '1 month'
        WHEN 'yearweek' THEN LEAST(s + interval '7 days', pg_catalog.date_trunc('year', s) + interval '1 year')
        WHEN 'monthweek' THEN LEAST(s + interval '7 days', pg_catalog.date_trunc('month', s) + interval '1 month')
        WHEN 'isoweek' THEN s + interval '7 days'
        WHEN 'weekstart' THEN s + interval '7 days'
        WHEN 'hour' THEN s + interval '1 hour'
        WHEN 'minute' THEN s + interval '1 minute'
        ELSE s + interval '1 day' END $$;

-- TRUNC of a date: to the day, or to the unit its format names.
CREATE OR REPLACE FUNCTION vorta_ora.trunc(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT vorta_ora.unit_start(d, vorta_ora.date_unit(fmt)) $$;

-- ROUND of a date (ORA_ROUND_DATE, which the translator writes for it): the year from 1 July on, the
-- quarter from the 16th of its second month, the month from the 16th; any other unit from its middle on
-- (the day at noon, the hour at 30 minutes...).
CREATE OR REPLACE FUNCTION vorta_ora.ora_round_date(d timestamp, fmt text DEFAULT NULL) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    unit text := vorta_ora.date_unit(fmt);
    s timestamp;
    n timestamp;
    up boolean;
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    s := vorta_ora.unit_start(d, unit);
    n := vorta_ora.unit_next(s, unit);
    up := CASE unit
        WHEN 'year' THEN extract(month FROM d) >= 7
        WHEN 'quarter' THEN (extract(month FROM d)::integer - 1) % 3 = 2
                            OR ((extract(month FROM d)::integer - 1) % 3 = 1 AND extract(day FROM d) >= 16)
        WHEN 'month' THEN extract(day FROM d) >= 16
        ELSE (d OPERATOR(pg_catalog.-) s) * 2 >= (n OPERATOR(pg_catalog.-) s) END;
    RETURN vorta_ora.checked_date(CASE WHEN up THEN n ELSE s END);
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.ora_round_date(d text, fmt text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.ora_round_date(NULLIF(d, '')::timestamp, fmt) $$;

-- Month and day names, upper case, in a language ('pt' the session's, 'en'); days from Sunday.
CREATE OR REPLACE FUNCTION vorta_ora.date_names(lang text, kind text) RETURNS text[]
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE lang || '/' || kind
        WHEN 'pt/months' THEN ARRAY['JANEIRO', 'FEVEREIRO', 'MARÇO', 'ABRIL', 'MAIO', 'JUNHO', 'JULHO', 'AGOSTO',
                                    'SETEMBRO', 'OUTUBRO', 'NOVEMBRO', 'DEZEMBRO']
        WHEN 'pt/mon' THEN ARRAY['JAN', 'FEV', 'MAR', 'ABR', 'MAI', 'JUN', 'JUL', 'AGO', 'SET', 'OUT', 'NOV', 'DEZ']
        WHEN 'pt/days' THEN ARRAY['DOMINGO', 'SEGUNDA-FEIRA', 'TERÇA-FEIRA', 'QUARTA-FEIRA', 'QUINTA-FEIRA',
                                  'SEXTA-FEIRA', 'SÁBADO']
        WHEN 'pt/dy' THEN ARRAY['DOM', 'SEG', 'TER', 'QUA', 'QUI', 'SEX', 'SÁB']
        WHEN 'en/months' THEN ARRAY['JANUARY', 'FEBRUARY', 'MARCH', 'APRIL', 'MAY', 'JUNE', 'JULY', 'AUGUST',
                                    'SEPTEMBER', 'OCTOBER', 'NOVEMBER', 'DECEMBER']
        WHEN 'en/mon' THEN ARRAY['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', 'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC']
        WHEN 'en/days' THEN ARRAY['SUNDAY', 'MONDAY', 'TUESDAY', 'WEDNESDAY', 'THURSDAY', 'FRIDAY', 'SATURDAY']
        WHEN 'en/dy' THEN ARRAY['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'] END $$;

-- The language an NLS parameter names ('NLS_DATE_LANGUAGE = ENGLISH'); the session's without one.
CREATE OR REPLACE FUNCTION vorta_ora.date_language(nls text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    m text[] := pg_catalog.regexp_match(nls, '^\s*NLS_DATE_LANGUAGE\s*=\s*''?\s*([A-Za-z ]*[A-Za-z])\s*''?\s*$', 'i');
    name text := pg_catalog.upper(pg_catalog.regexp_replace(m[1], '\s+', ' ', 'g'));
BEGIN
    IF nls IS NULL OR nls = '' THEN
        RETURN 'pt';
    END IF;
    IF name IN ('ENGLISH', 'AMERICAN') THEN
        RETURN 'en';
    END IF;
    IF name IN ('BRAZILIAN PORTUGUESE', 'PORTUGUESE') THEN
        RETURN 'pt';
    END IF;
    RAISE EXCEPTION 'ORA-12702: invalid NLS parameter string used in SQL function';
END $$;

-- A name in the case the mask writes its element: MON upper, Mon capitalised, mon lower.
CREATE OR REPLACE FUNCTION vorta_ora.in_mask_case(name text, element text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN element ~ '^[[:lower:]]' THEN pg_catalog.lower(name)
                WHEN pg_catalog.substr(element, 2, 1) ~ '^[[:lower:]]' THEN pg_catalog.initcap(name)
                ELSE name END $$;

-- The position (1-based) of the name, full or abbreviated, that t begins with at i (case ignored, the
-- longest first), and its length; 0 when none.
CREATE OR REPLACE FUNCTION vorta_ora.name_at(t text, i integer, full_names text[], short_names text[],
                                             OUT idx integer, OUT len integer)
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    names text[] := full_names || short_names;
BEGIN
    idx := 0;
    len := 0;
    FOR k IN 1 .. pg_catalog.array_length(names, 1) LOOP
        IF pg_catalog.length(names[k]) > len
           AND pg_catalog.upper(pg_catalog.substr(t, i, pg_catalog.length(names[k]))) = names[k] THEN
            idx := (k - 1) % pg_catalog.array_length(full_names, 1) + 1;
            len := pg_catalog.length(names[k]);
        END IF;
    END LOOP;
END $$;

-- NEXT_DAY(date, day): the first later date on that day of the week, the time kept; the day named in
-- the session's language, in full or by its abbreviation (what follows the abbreviation is not read).
CREATE OR REPLACE FUNCTION vorta_ora.next_day(d timestamp, day_name text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    names text[] := vorta_ora.date_names('pt', 'dy');
    name text := pg_catalog.upper(pg_catalog.btrim(day_name));
BEGIN
    IF d IS NULL OR day_name IS NULL OR day_name = '' THEN
        RETURN NULL;
    END IF;
    FOR k IN 1 .. 7 LOOP
        IF pg_catalog.left(name, pg_catalog.length(names[k])) = names[k] THEN
            RETURN vorta_ora.checked_date(
                d + ((k - 1 - extract(dow FROM d)::integer + 6) % 7 + 1) * interval '1 day');
        END IF;
    END LOOP;
    RAISE EXCEPTION 'ORA-01846: not a valid day of the week';
END $$;

-- A date bound as text, with a format.
CREATE OR REPLACE FUNCTION vorta_ora.trunc(d text, fmt text) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.trunc(NULLIF(d, '')::timestamp, fmt) $$;

-- The tokens of a date mask, longest first: each token upper-cased (MONTH, MON, DAY and DY followed by
-- '|' and the mask's own spelling, whose case a name takes), a single character or a character of a
-- quoted text as a literal, marked with a leading '"'.
CREATE OR REPLACE FUNCTION vorta_ora.mask_tokens(mask text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    m text := pg_catalog.upper(mask);
    tokens constant text[] := ARRAY['YYYY', 'HH24', 'HH12', 'RRRR', 'MONTH', 'MON', 'DAY', 'DY', 'YY', 'RR', 'MM',
                                    'DD', 'HH', 'MI', 'SS', 'FM'];
    parts text[] := '{}';
    i integer := 1;
    stop integer;
    t text;
    matched boolean;
BEGIN
    WHILE i <= pg_catalog.length(m) LOOP
        IF pg_catalog.substr(m, i, 1) = '"' THEN
            stop := pg_catalog.strpos(pg_catalog.substr(m, i + 1), '"');
            stop := CASE WHEN stop = 0 THEN pg_catalog.length(m) + 1 ELSE i + stop END;
            FOR k IN i + 1 .. stop - 1 LOOP
                parts := parts || ('"' || pg_catalog.substr(mask, k, 1));
            END LOOP;
            i := stop + 1;
            CONTINUE;
        END IF;
        matched := false;
        FOREACH t IN ARRAY tokens LOOP
            IF pg_catalog.substr(m, i, pg_catalog.length(t)) = t THEN
                parts := parts || CASE WHEN t IN ('MONTH', 'MON', 'DAY', 'DY')
                                       THEN t || '|' || pg_catalog.substr(mask, i, pg_catalog.length(t)) ELSE t END;
                i := i + pg_catalog.length(t);
                matched := true;
                EXIT;
            END IF;
        END LOOP;
        IF NOT matched THEN
            parts := parts || ('"' || pg_catalog.substr(m, i, 1));
            i := i + 1;
        END IF;
    END LOOP;
    RETURN parts;
END $$;

-- TO_DATE(text [, mask [, nls]]): the masks DD MM MON MONTH DAY DY YYYY RRRR YY RR HH24 HH12 HH MI SS FM
-- and quoted text; the default mask is DD/MM/YYYY HH24:MI:SS. A month's name or abbreviation in the
-- session's language (or the one nls names) in either form, case ignored. A text may end before the
-- time part of its mask; a year not given is this year's.
CREATE OR REPLACE FUNCTION vorta_ora.to_date(x text, mask text, nls text) RETURNS timestamp
LANGUAGE plpgsql STABLE PARALLEL SAFE AS $$
DECLARE
    t text := pg_catalog.btrim(x, E' \t\n\r\f\v');
    lang text := vorta_ora.date_language(nls);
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
    named record;
BEGIN
    IF x IS NULL OR x = '' THEN
        RETURN NULL;
    END IF;
    parts := vorta_ora.mask_tokens(coalesce(NULLIF(mask, ''), 'DD/MM/YYYY HH24:MI:SS'));
    FOREACH part IN ARRAY parts LOOP
        CONTINUE WHEN part = 'FM';
        IF pg_catalog.left(part, 1) = '"' THEN
            IF i <= pg_catalog.length(t) AND pg_catalog.substr(t, i, 1) !~ '^[[:alnum:]]$' THEN
                i := i + 1;
            ELSIF i <= pg_catalog.length(t) AND pg_catalog.substr(part, 2) ~ '^[[:alpha:]]$'
                  AND pg_catalog.upper(pg_catalog.substr(t, i, 1)) = pg_catalog.upper(pg_catalog.substr(part, 2)) THEN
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
        IF pg_catalog.split_part(part, '|', 1) IN ('MONTH', 'MON') THEN
            named := vorta_ora.name_at(t, i, vorta_ora.date_names(lang, 'months'), vorta_ora.date_names(lang, 'mon'));
            IF named.idx = 0 THEN
                RAISE EXCEPTION 'ORA-01843: not a valid month';
            END IF;
            mon := named.idx;
            i := i + named.len;
            CONTINUE;
        END IF;
        IF pg_catalog.split_part(part, '|', 1) IN ('DAY', 'DY') THEN
            named := vorta_ora.name_at(t, i, vorta_ora.date_names(lang, 'days'), vorta_ora.date_names(lang, 'dy'));
            IF named.idx = 0 THEN
                RAISE EXCEPTION 'ORA-01846: not a valid day of the week';
            END IF;
            i := i + named.len;
            CONTINUE;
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
CREATE OR REPLACE FUNCTION vorta_ora.to_date(x text, mask text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.to_date(x, mask, NULL) $$;
-- A date is already one.
CREATE OR REPLACE FUNCTION vorta_ora.to_date(x timestamp, mask text DEFAULT NULL) RETURNS timestamp
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT x $$;

-- A name padded with blanks to the longest of its kind, unless FM.
CREATE OR REPLACE FUNCTION vorta_ora.padded_name(name text, width integer, fill boolean) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN fill AND pg_catalog.length(name) < width THEN pg_catalog.rpad(name, width) ELSE name END $$;

-- TO_CHAR(date, mask [, nls]): each token of the mask replaced by its digits or its name (in the
-- mask's case, MONTH and DAY padded to the longest name unless FM), other characters kept.
CREATE OR REPLACE FUNCTION vorta_ora.to_char(d timestamp, mask text, nls text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    lang text := vorta_ora.date_language(nls);
    part text;
    token text;
    element text;
    fill boolean := true;
    out text := '';
    two text;
BEGIN
    IF d IS NULL THEN
        RETURN NULL;
    END IF;
    IF NULLIF(mask, '') IS NULL THEN
        RETURN vorta_ora.ora_date_text(d);
    END IF;
    FOREACH part IN ARRAY vorta_ora.mask_tokens(mask) LOOP
        token := pg_catalog.split_part(part, '|', 1);
        element := pg_catalog.split_part(part, '|', 2);
        IF token = 'FM' THEN
            fill := NOT fill;
            CONTINUE;
        END IF;
        two := CASE WHEN fill THEN 'FM00' ELSE 'FM99' END;
        out := out || CASE
            WHEN pg_catalog.left(part, 1) = '"' THEN pg_catalog.substr(part, 2)
            WHEN token = 'DD' THEN pg_catalog.to_char(extract(day FROM d), two)
            WHEN token = 'MM' THEN pg_catalog.to_char(extract(month FROM d), two)
            WHEN token = 'MONTH' THEN vorta_ora.padded_name(vorta_ora.in_mask_case(
                     (vorta_ora.date_names(lang, 'months'))[extract(month FROM d)::integer], element), 9, fill)
            WHEN token = 'MON' THEN vorta_ora.in_mask_case((vorta_ora.date_names(lang, 'mon'))[extract(month FROM d)::integer], element)
            WHEN token = 'DAY' THEN vorta_ora.padded_name(vorta_ora.in_mask_case(
                     (vorta_ora.date_names(lang, 'days'))[extract(dow FROM d)::integer + 1], element),
                     CASE WHEN lang = 'pt' THEN 13 ELSE 9 END, fill)
            WHEN token = 'DY' THEN vorta_ora.in_mask_case((vorta_ora.date_names(lang, 'dy'))[extract(dow FROM d)::integer + 1], element)
            WHEN token IN ('YYYY', 'RRRR') THEN pg_catalog.to_char(extract(year FROM d), CASE WHEN fill THEN 'FM0000' ELSE 'FM9999' END)
            WHEN token IN ('YY', 'RR') THEN pg_catalog.to_char(extract(year FROM d)::integer % 100, two)
            WHEN token = 'HH24' THEN pg_catalog.to_char(extract(hour FROM d), two)
            WHEN pg_catalog.left(token, 2) = 'HH' THEN pg_catalog.to_char((extract(hour FROM d)::integer + 11) % 12 + 1, two)
            WHEN token = 'MI' THEN pg_catalog.to_char(extract(minute FROM d), two)
            WHEN token = 'SS' THEN pg_catalog.to_char(pg_catalog.trunc(extract(second FROM d)), two)
        END;
    END LOOP;
    RETURN NULLIF(out, '');
END $$;
CREATE OR REPLACE FUNCTION vorta_ora.to_char(d timestamp, mask text) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.to_char(d, mask, NULL) $$;
-- TO_CHAR without a mask: a date in the session's date format, a number as Oracle prints it.
CREATE OR REPLACE FUNCTION vorta_ora.to_char(d timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT vorta_ora.ora_date_text(d) $$;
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
